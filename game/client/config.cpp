#include "game/client/config.h"

#include "core/fs.h"
#include "core/log.h"
#include "core/text_file.h"
#include "core/text_number.h"
#include "core/util.h"

using namespace ZR;

ConfigPasswordHook ConfigPasswordSeam;

// The two calls into the secret store.
static Bool KeepPassword(const Str& account, const Str& password) {
  return ConfigPasswordSeam.save && ConfigPasswordSeam.save(account, password);
}
static Str RecallPassword(const Str& account) {
  return ConfigPasswordSeam.load ? ConfigPasswordSeam.load(account) : Str();
}

// A number as a whole value: the parser must read digits and leave nothing
// but white space after them.
static Bool ReadNumber(const Str& text, CalcValue& value) {
  CChar* end = TextValue(text(), value, true);
  if (!end || value.type == CalcType::None) return false;
  while (*end == ' ' || *end == '\t') end++;
  return !*end;
}

// The field's value from its line's text; false leaves the field as it was.
static Bool ReadValue(const Str& text, Str& field) {
  field = text;
  return true;
}
static Bool ReadValue(const Str& text, Int& field) {
  CalcValue v;
  if (!ReadNumber(text, v)) return false;
  field = v.asInt();
  return true;
}
static Bool ReadValue(const Str& text, Flt& field) {
  CalcValue v;
  if (!ReadNumber(text, v)) return false;
  field = v.asFlt();
  return true;
}
static Bool ReadValue(const Str& text, Bool& field) {
  if (!Compare(text(), u"true") || !Compare(text(), u"false")) {
    field = !Compare(text(), u"true");
    return true;
  }
  CalcValue v;
  if (!ReadNumber(text, v)) return false;
  field = v.asInt() != 0;
  return true;
}

static Str ValueText(const Str& field) { return field; }
static Str ValueText(Int field) { return TextDec(field); }
static Str ValueText(Flt field) { return TextReal(field, 3); }
static Str ValueText(Bool field) { return Str(field ? u"1" : u"0"); }

// One line holds one setting (the writer never breaks a value over lines:
// a line feed inside it is written "~n"), so each line is parsed alone and a
// damaged one costs only itself.
static void ReadLines(TextFile& f, TextTree& tree, CChar* name) {
  tree.del();
  Str line;
  for (Int number = 1; !f.end(); number++) {
    f.getLine(line);
    if (!line.is()) continue;
    TextFile one;
    one.readMem(line(), line.length() * Int(sizeof(Char)), Int(TextEncoding::Utf16));
    TextTree parsed;
    Bool ok = parsed.load(one);
    for (const TextTreeNode& n : parsed.nodes) ok &= !n.nodes.elms();
    if (!ok) {
      LogLine(Str(u"Settings file \"") + name + u"\": line " + number + u" ignored, it does not read as settings");
      continue;
    }
    for (const TextTreeNode& n : parsed.nodes) {
      TextTreeNode& kept = tree.nodes.New();
      kept.name = n.name;
      kept.value = n.value;
    }
  }
}

Bool configRecord::read(TextFile& f, CChar* name) {
  ReadLines(f, tree, name);

  Str file_password;
  forEachKey([&](CChar* key, auto& field) {
    TextTreeNode* node = FindNode(tree.nodes, key);
    if (!node) return;
    if (static_cast<const void*>(&field) == &AccountPassword) {
      file_password = node->value;
      node->value.del();
      return;
    }
    if (!ReadValue(node->value, field))
      LogLine(Str(u"Settings file \"") + name + u"\": " + key + u" ignored, its value `" + node->value +
              u"` does not read as one");
  });
  if (file_password.is()) AccountPassword = file_password;
  return file_password.is();
}

// The settings the light profile chooses. A file that names none of them
// (as the run script writes one before the first start: only the server)
// leaves them at their defaults, so that start still picks the profile
// for its display; a file the program wrote names every one.
static Bool NamesRenderSettings(Memc<TextTreeNode>& nodes) {
  static CChar* const Keys[] = {u"DeferredRendering", u"Shadows", u"Detail", u"Bloom"};
  for (CChar* key : Keys)
    if (FindNode(nodes, key)) return true;
  return false;
}

Bool configRecord::load(CChar* name) {
  TextFile f;
  if (!f.read(name)) return false;
  Bool password = read(f, name);
  profile = NamesRenderSettings(tree.nodes) ? configProfile::Saved : configProfile::Defaults;
  if (password) {
    // An older file held the password as plain text: it moves to the
    // secret store and leaves the file at once, stored or not (this run
    // still has it in memory).
    if (KeepPassword(AccountName, AccountPassword))
      LogLine(u"Settings: the remembered password moved to the secret store");
    else
      LogLine(u"Settings: no secret store to keep the remembered password in; only the account name stays "
              u"remembered");
    writeFile(name);
  } else if (SaveCredentials && AccountName.is()) {
    AccountPassword = RecallPassword(AccountName);
  }
  return true;
}

Bool configRecord::save(CChar* name) {
  if (AccountName.is() && !passwordRefused) {
    // Unticking "remember" forgets what the store kept for the account.
    Str keep = SaveCredentials ? AccountPassword : Str();
    if (!KeepPassword(AccountName, keep) && keep.is()) {
      passwordRefused = true;
      LogLine(u"Settings: the password could not be remembered; only the account name is");
    }
  }
  return writeFile(name);
}

Bool configRecord::write(TextFile& f) {
  TextTree out;
  forEachKey([&](CChar* key, auto& field) {
    TextTreeNode& node = GetNode(out.nodes, key);
    if (static_cast<const void*>(&field) != &AccountPassword) node.value = ValueText(field);
  });
  return out.save(f);
}

Bool configRecord::writeFile(CChar* name) {
  Str folder = GetPath(Str(name));
  if (folder.is() && !FileExistsStd(folder)) CreateDirs(folder);
  TextFile text;
  text.writeMem(TextEncoding::Utf8);
  if (!write(text)) return false;
  text.f.pos(0);
  // Owner-only from the first byte: the temporary file is made so, and the
  // rename keeps it (a settings file of an older run made readable by others
  // is replaced by one that is not).
  return SafeOverwrite(text.f, name, nullptr, nullptr, Str(u"@new"), nullptr, FileAccess::OwnerOnly);
}
