// Sections: name patterns | the tables of "Main" | creation | drawing with
// the main shader | fur | effect groups

#include "graphics/main_shader.h"
#include "core/global_order.h"

#include <cstring>

#include "core/exit.h"
#include "core/log.h"
#include "graphics/batcher.h"
#include "graphics/display.h"
#include "graphics/image_seam.h"
#include "graphics/renderer_hook.h"
#include "graphics/sampler.h"
#include "graphics/shader_bind.h"
#include "graphics/shader_pass.h"
#include "graphics/vertex_format.h"

namespace ZR {

// create fills this record of pointers and del resets it; the drawing functions below read it
// directly and test for null.
MainShaderClass MainShader ZR_GLOBAL(MainShader);
ZR_GLOBAL_MARK(MainShader);

/******************************************************************************/
// Name patterns

void ShaderNamesExpand(const ShaderNames& names, void (*name)(Int i, CChar8* text, Ptr user), Ptr user) {
  // Literal text, then up to six brace groups of up to eight alternatives.
  constexpr Int MaxGroups = 6, MaxAlts = 8;
  // literal[g] is the text before group g and literal[groups] the tail, hence one more than the
  // groups. A pattern must keep within both limits, since its braces and commas index these arrays
  // directly.
  Str8 literal[MaxGroups + 1];
  Str8 alts[MaxGroups][MaxAlts];
  Int count[MaxGroups] = {}, groups = 0;
  for (CChar8* p = names.pattern; *p; p++) {
    if (*p != '{') {
      literal[groups] += *p;
      continue;
    }
    // The count starts at 1 and grows with each comma, so "{,H}" has two alternatives, the empty
    // text and "H".
    Int& n = count[groups];
    for (p++, n = 1; *p && *p != '}'; p++) {
      if (*p == ',') n++;
      else alts[groups][n - 1] += *p;
    }
    groups++;
    // An unclosed brace leaves p on the terminator, and the outer loop's p++ would step past it.
    if (!*p) break;
  }
  // The number of combinations is the product of the group sizes: "Draw3DTex{,AT}{,F}" gives 2 * 2
  // = 4. A pattern without groups gives 1, its literal text.
  Int total = 1;
  for (Int g = 0; g < groups; g++) total *= count[g];
  for (Int i = 0; i < total; i++) {
    Int pick[MaxGroups];
    // Reads i as a mixed-radix number whose last group changes fastest, which is the memory order
    // of a C array with one dimension per group. For "Draw3DTex{,AT}{,F}", i = 1 is "Draw3DTexF"
    // and i = 2 is "Draw3DTexAT", the slots [0][1] and [1][0].
    for (Int g = groups - 1, rest = i; g >= 0; g--) {
      pick[g] = rest % count[g];
      rest /= count[g];
    }
    // q and m are group positions whose non-empty alternatives exclude each other; -1 in either
    // turns the rule off. A skipped combination still uses up its i, so the names after it keep
    // their slots. "LightDir{,S}{,Q}{,M}" with 1 and 2 skips i = 3 (QM) and i = 7 (SQM).
    if (names.q >= 0 && names.m >= 0 && alts[names.q][pick[names.q]].is() && alts[names.m][pick[names.m]].is())
      continue;
    Str8 text = literal[0];
    for (Int g = 0; g < groups; g++) (text += alts[g][pick[g]]) += literal[g + 1];
    // The text lives only for this call, so a callback that keeps the name must copy it.
    name(i, text(), user);
  }
}

/******************************************************************************/
// The tables of "Main"

namespace {

// One pattern and the start of the slots it fills. The array behind first must have the same
// extents as the pattern's groups, in the same order, because it is written as one flat run.
struct TechEntry {
  ShaderNames names;
  ShaderTech** first;
  Bool anti_aliasing = false;  // not looked up on shader model 4
};

// There is no optional parameter: create reports each name in this table that it can't find.
struct ParamEntry {
  CChar8* name;
  ShaderParam** dest;  // null: handed to the renderer
};

struct ImageEntry {
  CChar8* name;
  ShaderImage** dest;
};

// Short forms for the required column below: a missing R technique stops creation, while an O
// technique is looked up without insisting on it.
constexpr Bool R = true, O = false;

// Builds the list afresh on each call with addresses inside m and writes nothing through them, so
// it serves both for listing names and for binding. The order of groups and alternatives in a
// pattern is part of the layout: swapping two of them would put techniques into the wrong slots.
Memc<TechEntry> TechTable(MainShaderClass& m) {
  auto& t = m.techs;
  auto& l = m.lights;
  Memc<TechEntry> e;
  auto add = [&](CChar8* pattern, Bool required, ShaderTech** first, Int q = -1, Int mm = -1) {
    e.New() = TechEntry{ShaderNames{pattern, required, q, mm}, first};
  };
  add("FogBox{,0,1}", O, t.FogBox);
  add("FogHgt{,0,1}", O, t.FogHgt);
  add("FogBall{,0,1}", O, t.FogBall);
  add("Volume{0,1,2}", O, t.Volume);
  add("Draw2DFlat", R, &t.Draw2DFlat);
  add("Draw3DFlat", R, &t.Draw3DFlat);
  add("Draw2DCol", R, &t.Draw2DCol);
  add("Draw3DCol", R, &t.Draw3DCol);
  add("Draw2DTex", R, &t.Draw2DTex);
  add("Draw2DTexC", R, &t.Draw2DTexC);
  add("Draw2DTexCol", R, &t.Draw2DTexCol);
  add("Draw3DTex{,AT}{,F}", R, &t.Draw3DTex[0][0]);
  add("Draw3DTexCol{,AT}{,F}", R, &t.Draw3DTexCol[0][0]);
  // The names and the destinations below pair up by position, so an entry has to be added to both
  // lists at the same place.
  CChar8* views[] = {"DrawTexX", "DrawTexZ", "DrawTexW", "DrawTexXC", "DrawTexWC", "DrawTexXCD", "DrawTexWCD",
                     "DrawTexNrm", "DrawTexHQ", "DrawTexHQC", "DrawTexHQ1", "DrawTexHQD", "DrawTexHQRGB", "DrawTexHQRGBD"};
  ShaderTech** view_dest[] = {&t.DrawTexX, &t.DrawTexZ, &t.DrawTexW, &t.DrawTexXC, &t.DrawTexWC, &t.DrawTexXCD,
                              &t.DrawTexWCD, &t.DrawTexNrm, &t.DrawTexHQ, &t.DrawTexHQC, &t.DrawTexHQ1, &t.DrawTexHQD,
                              &t.DrawTexHQRGB, &t.DrawTexHQRGBD};
  for (Int i = 0; i < Elms(views); i++) add(views[i], O, view_dest[i]);
  add("DrawMask", R, &t.DrawMask);
  add("DrawCubeFace", R, &t.DrawCubeFace);
  add("Font", R, &t.Font);
  add("FontD", R, &t.FontD);
  add("Laser", R, &t.Laser);
  add("LaserN", R, &t.LaserN);
  add("Simple", R, &t.Simple);
  add("SetCol", R, &t.SetCol);
  add("Draw", R, &t.Draw);
  add("DrawC", R, &t.DrawC);
  add("DrawA", R, &t.DrawA);
  add("DrawMs1", O, &t.DrawMs1);
  add("DrawMsN", O, &t.DrawMsN);
  add("DrawMsM", O, &t.DrawMsM);
  add("BlurX{,H}", R, t.BlurX);
  add("BlurY{,H}", R, t.BlurY);
  add("BlurX_X", R, &t.BlurX_X);
  add("BlurX_W", R, &t.BlurX_W);
  add("BlurY_X", R, &t.BlurY_X);
  add("BlurY_W", R, &t.BlurY_W);
  add("MaxX", R, &t.MaxX);
  add("MaxY", R, &t.MaxY);
  add("ColTrans", R, &t.ColTrans);
  add("ColTransHB", R, &t.ColTransHB);
  add("ColTransHSB", R, &t.ColTransHSB);
  add("Ripple", R, &t.Ripple);
  add("RippleF", R, &t.RippleF);
  add("Titles", R, &t.Titles);
  add("Fade", R, &t.Fade);
  add("Outline", O, &t.Outline);
  add("OutlineDS", O, &t.OutlineDS);
  add("OutlineClip", O, &t.OutlineClip);
  add("OutlineApply", O, &t.OutlineApply);
  add("EdgeDetect", O, &t.EdgeDetect);
  add("EdgeDetectApply", O, &t.EdgeDetectApply);
  add("Dither", O, &t.Dither);
  add("DitherC", O, &t.DitherC);
  // Two by three slots: "LinearizeDepthP1" has i = 1 * 3 + 1 = 4, which is [1][1].
  add("LinearizeDepth{,P}{0,1,2}", O, &t.LinearizeDepth[0][0]);
  add("RebuildDepth{,P}", O, t.RebuildDepth);
  add("ResolveDepth", O, &t.ResolveDepth);
  add("SetDepth", O, &t.SetDepth);
  add("EdgeMaskCol", R, &t.EdgeMaskCol);
  add("EdgeMaskNrm", R, &t.EdgeMaskNrm);
  add("EdgeMaskDepth", R, &t.EdgeMaskDepth);
  add("ClearSkyVel", R, &t.ClearSkyVel);
  add("Combine", R, &t.Combine);
  add("CombineSS", R, &t.CombineSS);
  add("CombineSSAlpha", R, &t.CombineSSAlpha);
  add("CombineMS", O, &t.CombineMS);
  add("SunRaysPre", R, &t.SunRaysPre);
  add("SunRaysH", R, &t.SunRaysH);
  add("SunRays", R, &t.SunRays);
  add("SkyTF{1,2}{,C}", O, &t.SkyTF[0][0]);
  add("SkyT{1,2}{0,1,2}", O, &t.SkyT[0][0]);
  add("SkyAF{,V}{,S}{,C}", O, &t.SkyAF[0][0][0]);
  add("SkyA{,V}{,S}{,D}{0,1,2}", O, &t.SkyA[0][0][0][0]);
  add("Fog", R, &t.Fog);
  add("FogN", O, &t.FogN);
  add("FogM", O, &t.FogM);
  // The first index is the number in the name less one: "ShdDir3CM" has i = 2 * 4 + 1 * 2 + 1 =
  // 11, which is [2][1][1].
  add("ShdDir{1,2,3,4,5,6}{,C}{,M}", O, &t.ShdDir[0][0][0]);
  add("ShdPnt{,M}", O, t.ShdPnt);
  add("ShdCone{,M}", O, t.ShdCone);
  add("ShdStencilDir", R, &t.ShdStencilDir);
  add("ShdStencilDirS", R, &t.ShdStencilDirS);
  add("ShdStencilPnt", R, &t.ShdStencilPnt);
  add("ShdStencilPntS", R, &t.ShdStencilPntS);
  add("ShdBlur{,H}", R, t.ShdBlur);
  add("ColLight{0,1,2}{,A}{,C}", O, &t.ColLight[0][0][0]);
  CChar8* aa[] = {"SMAAEdgeColor", "SMAABlend", "SMAA", "MLAAEdge", "MLAABlend", "MLAA", "FXAA"};
  ShaderTech** aa_dest[] = {&t.SMAAEdgeColor, &t.SMAABlend, &t.SMAA, &t.MLAAEdge, &t.MLAABlend, &t.MLAA, &t.FXAA};
  for (Int i = 0; i < Elms(aa); i++) {
    add(aa[i], O, aa_dest[i]);
    // Marks the entry just added, so this has to follow its add directly. The mark makes create
    // pass over these techniques on shader model 4.
    e.last().anti_aliasing = true;
  }
  add("ParticleDraw", R, &t.ParticleDraw);
  add("Bilb", R, &t.Bilb);
  // The third group has three alternatives, which makes 2 * 2 * 3 * 2 = 24 names.
  // "ParticleTexPAAM" has i = 12 + 0 + 2 * 2 + 1 = 17.
  add("ParticleTex{,P}{,S}{,A,AA}{,M}", R, &t.ParticleTex[0][0][0][0]);
  add("Bloom{,G}DS{,C}{,H}", R, &t.BloomDS[0][0][0]);
  add("Bloom{,D}", R, t.Bloom);
  // The closing numbers are the zero-based positions of the Q and M groups, which are never
  // combined. Of the eight names here six are looked up.
  add("LightDir{,S}{,Q}{,M}", O, &l.LightDir[0][0][0], 1, 2);
  add("LightPnt{,S}{,Q}{,M}", O, &l.LightPnt[0][0][0], 1, 2);
  add("LightSqr{,S}{,Q}{,M}", O, &l.LightSqr[0][0][0], 1, 2);
  // The extra {,I} group moves M to position 3, so the pair is 1 and 3 here.
  add("LightCone{,S}{,Q}{,I}{,M}", O, &l.LightCone[0][0][0][0], 1, 3);
  return e;
}

// Pairs each parameter name with its pointer in m. An entry keeps only the address of the name, so
// names must outlive the table; string literals do. An indexed name such as "Color[1]" is looked
// up as a parameter of its own.
Memc<ParamEntry> ParamTable(MainShaderClass& m) {
  auto& p = m.params;
  Memc<ParamEntry> e;
  auto add = [&](CChar8* name, ShaderParam** dest) { e.New() = ParamEntry{name, dest}; };
  add("PixSize", &p.PixSize);
  add("ImgSize", &p.ImgSize);
  add("RTSizeI", &p.RTSizeI);
  add("Coords", &p.Coords);
  add("Viewport", &p.Viewport);
  add("MatrixAngVelCam", &p.MatrixAngVelCam);
  add("MatrixAngVel", &p.MatrixAngVel);
  add("MatrixVel", &p.MatrixVel);
  add("MatrixVel[0]", &p.MatrixVel0);
  add("MatrixOC", &p.MatrixOC);
  add("MatrixOC[0]", &p.MatrixOC0);
  add("MatrixCam", &p.MatrixCam);
  add("MatrixProj", &p.MatrixProj);
  add("ClipPlane", &p.ClipPlane);
  add("Material", &p.Material);
  add("MultiMaterial0", &p.MultiMaterial[0]);
  add("MultiMaterial1", &p.MultiMaterial[1]);
  add("MultiMaterial2", &p.MultiMaterial[2]);
  add("MultiMaterial3", &p.MultiMaterial[3]);
  add("Light_dir", &p.Light_dir);
  add("Light_point", &p.Light_point);
  add("Light_sqr", &p.Light_sqr);
  add("Light_cone", &p.Light_cone);
  // A null destination sends the parameter to RendererSeam. create recognises AmbColor by name and
  // takes any other null entry for Highlight, so a third one would need its own branch there.
  add("AmbColor", nullptr);
  add("Highlight", nullptr);
  add("Step", &p.Step);
  add("Color[0]", &p.Color[0]);
  add("Color[1]", &p.Color[1]);
  add("Color[2]", &p.Color[2]);
  add("Color[3]", &p.Color[3]);
  add("BehindBias", &p.BehindBias);
  add("AllowBackFlip", &p.AllowBackFlip);
  add("VtxSkinning", &p.VtxSkinning);
  add("VtxHeightmap", &p.VtxHeightmap);
  add("FontShadow", &p.FontShadow);
  add("FontContrast", &p.FontContrast);
  add("FontShade", &p.FontShade);
  add("FontDepth", &p.FontDepth);
  add("LightMapScale", &p.LightMapScale);
  add("LightMapColAdd", &p.LightMapColAdd);
  add("LightMapSpecular", &p.LightMapSpecular);
  add("BendFactor", &p.BendFactor);
  add("Volume", &p.Volume);
  add("Sun", &p.Sun);
  add("SkyFracMulAdd", &p.SkyFracMulAdd);
  add("SkyDnsMulAdd", &p.SkyDnsMulAdd);
  add("SkyDnsExp", &p.SkyDnsExp);
  add("SkyHorExp", &p.SkyHorExp);
  add("SkyBoxBlend", &p.SkyBoxBlend);
  add("SkyHorCol", &p.SkyHorCol);
  add("SkySkyCol", &p.SkySkyCol);
  add("SkyStarOrn", &p.SkyStarOrn);
  add("SkySunHighlight", &p.SkySunHighlight);
  add("SkySunPos", &p.SkySunPos);
  add("FogColor_Density", &p.FogColor_Density);
  add("LocalFogColor_Density", &p.LocalFogColor_Density);
  add("LocalFogInside", &p.LocalFogInside);
  add("VertexFogMulAdd", &p.VertexFogMulAdd);
  add("VertexFogColor", &p.VertexFogColor);
  add("ShdStencilVec", &p.ShdStencilVec);
  add("ShdStencilRange", &p.ShdStencilRange);
  add("ShdJitterDir", &p.ShdJitterDir);
  add("ShdJitter", &p.ShdJitter);
  add("ShdRange", &p.ShdRange);
  add("ShdRangeMulAdd", &p.ShdRangeMulAdd);
  add("ShdOpacity", &p.ShdOpacity);
  static CChar8* const steps[] = {"ShdStep[0]", "ShdStep[1]", "ShdStep[2]", "ShdStep[3]", "ShdStep[4]", "ShdStep[5]"};
  for (Int i = 0; i < 6; i++) add(steps[i], &p.ShdStep[i]);
  add("ShdMatrix", &p.ShdMatrix);
  static CChar8* const matrixes[] = {"ShdMatrix4[0]", "ShdMatrix4[1]", "ShdMatrix4[2]",
                                     "ShdMatrix4[3]", "ShdMatrix4[4]", "ShdMatrix4[5]"};
  for (Int i = 0; i < 6; i++) add(matrixes[i], &p.ShdMatrix4[i]);
  add("ParticleFrames", &p.ParticleFrames);
  add("DecalParams", &p.DecalParams);
  add("OverlayParams", &p.OverlayParams);
  return e;
}

// Names and destinations pair up by position. The assertion catches lists of different lengths but
// not two entries in a different order.
Memc<ImageEntry> ImageTable(MainShaderClass& m) {
  auto& i = m.images;
  Memc<ImageEntry> e;
  CChar8* names[] = {"Col",  "Col1", "Col2", "Col3", "ColMS", "Nrm",     "Nrm1", "Nrm2",  "Nrm3",   "NrmMS",
                     "Det",  "Det1", "Det2", "Det3", "Mac",   "Mac1",    "Mac2", "Mac3",  "Rfl",    "Pos",
                     "DepthMS", "Lum", "LumMS", "ShdMap", "ShdMap1", "Cub", "Vol", "Vol1"};
  ShaderImage** dest[] = {&i.Col,  &i.Col1, &i.Col2, &i.Col3, &i.ColMS,   &i.Nrm,     &i.Nrm1, &i.Nrm2, &i.Nrm3, &i.NrmMS,
                          &i.Det,  &i.Det1, &i.Det2, &i.Det3, &i.Mac,     &i.Mac1,    &i.Mac2, &i.Mac3, &i.Rfl,  &i.Pos,
                          &i.DepthMS, &i.Lum, &i.LumMS, &i.ShdMap, &i.ShdMap1, &i.Cub, &i.Vol, &i.Vol1};
  static_assert(Elms(names) == Elms(dest));
  for (Int k = 0; k < Elms(names); k++) e.New() = ImageEntry{names[k], dest[k]};
  return e;
}

} // namespace

/******************************************************************************/
// Creation

namespace {

// Each name of the pattern into its slot of the array at first: getTech
// (a missing one stops the program) when required, else findTech.
void BindNames(ShaderFile* file, const ShaderNames& names, ShaderTech** first) {
  // The expansion takes a plain function pointer, so its callback can capture nothing; everything
  // it needs travels in this struct through the user pointer.
  struct Bind {
    ShaderFile* file;
    ShaderTech** first;
    Bool required;
  } b{file, first, names.required};
  ShaderNamesExpand(names, [](Int i, CChar8* name, Ptr user) {
    auto& b = *static_cast<Bind*>(user);
    b.first[i] = b.required ? b.file->getTech(name) : b.file->findTech(name);
  }, &b);
}

} // namespace

// Lists the names that create insists on, in table order and with the patterns expanded. It
// appends to both lists without clearing them. It reads only the tables, so it works before create
// has loaded anything.
void MainShaderClass::RequiredNames(Memc<Str8>& techs, Memc<Str8>& params) {
  // The tables only point into the record; nothing is written.
  for (const TechEntry& t : TechTable(MainShader))
    if (t.names.required)
      ShaderNamesExpand(t.names, [](Int, CChar8* name, Ptr user) { static_cast<Memc<Str8>*>(user)->New() = name; }, &techs);
  for (const ParamEntry& p : ParamTable(MainShader)) params.New() = p.name;
}

// Runs in a fixed order: load the file, check that all required names exist, then bind images,
// parameters and techniques. Checking with lookups that tolerate a gap lets one message name every
// missing item, where getTech would stop at the first.
void MainShaderClass::create() {
  if (LogInit) LogLine(u"MainShaderClass.create");
  Int model = Display.shaderModel;
  // The folder number is not the model number: model 5 reads from 3 and model 4 from 2. Models
  // above 6 share the folder of 6, and those below 4 take the GL one.
  path = model >= 6 ? u"Shader\\4\\" : model == 5 ? u"Shader\\3\\" : model == 4 ? u"Shader\\2\\" : u"Shader\\GL\\";
  main = Shaders.require(u"Main");
  if (!main) Exit("Can't load the Main Shader");

  // Everything missing first, in one text.
  Memc<TechEntry> techs_table = TechTable(*this);
  Memc<ParamEntry> params_table = ParamTable(*this);
  // Carries the file and the two growing lists, since the technique callback below can capture
  // nothing.
  struct Missing {
    ShaderFile* file;
    Str8 techs, params;
  } missing{main, Str8(), Str8()};
  auto list = [](Str8& to, CChar8* name) {
    if (to.is()) to += ", ";
    to += name;
  };
  for (const TechEntry& t : techs_table)
    if (t.names.required)
      ShaderNamesExpand(t.names, [](Int, CChar8* name, Ptr user) {
        auto& m = *static_cast<Missing*>(user);
        if (!m.file->findTech(name)) {
          // The callback can't reach the local list helper without a capture, so it places the
          // commas itself: none before the first name, one before each later one.
          if (m.techs.is()) m.techs += ", ";
          m.techs += name;
        }
      }, &missing);
  for (const ParamEntry& p : params_table)
    if (!FindShaderParam(p.name)) list(missing.params, p.name);
  // Both lists go into one message, and a heading appears only if its list has names.
  if (missing.techs.is() || missing.params.is()) {
    Str8 text("The Main Shader lacks what the engine requires.");
    if (missing.techs.is()) (text += "\nTechniques: ") += missing.techs;
    if (missing.params.is()) (text += "\nShader Params: ") += missing.params;
    Exit(text());
  }

  for (const ImageEntry& i : ImageTable(*this)) *i.dest = &ShaderImages(Str8(i.name));
  // The check above has already found each of these names, so this pass only hands out the
  // pointers.
  for (const ParamEntry& p : params_table) {
    ShaderParam* param = GetShaderParam(p.name);
    if (p.dest) *p.dest = param;
    else if (!std::strcmp(p.name, "AmbColor")) RendererSeam.amb_color = param;
    else RendererSeam.highlight = param;
  }
  // Optional techniques were not part of the check and are looked up here for the first time. On
  // shader model 4 the anti-aliasing slots are left untouched.
  for (const TechEntry& t : techs_table)
    if (!(t.anti_aliasing && model == 4)) BindNames(main, t.names, t.first);
  // Has to come after the image table is bound, because it does nothing while ShdMap is null.
  setShadowMapImage();
}

// Drops each pointer into the shader files before the files themselves go, so nothing is left
// pointing at deleted techniques or parameters. The pointers handed to RendererSeam are cleared
// for the same reason.
void MainShaderClass::del() {
  main = nullptr;
  images = Images{};
  params = Params{};
  techs = Techs{};
  lights = Lights{};
  fur.FurBase = fur.FurLayer = fur.FurLight = nullptr;
  // These slots own counted references. Each is released once and then cleared, so a second del
  // finds nothing to release.
  for (const Image*& i : fur.images)
    if (i) {
      if (ImageSeam.release) ImageSeam.release(i);
      i = nullptr;
    }
  // Makes the next furDraw load the images again.
  fur.loaded = false;
  if (RendererSeam.amb_color || RendererSeam.highlight) RendererSeam.amb_color = RendererSeam.highlight = nullptr;
  ShaderSetsDel();  // they point into the files deleted next
  Shaders.del();
}

// Null while no main shader is loaded. With one, getTech stops the program on an unknown name, and
// findTech below is the lookup for names that may be absent.
ShaderTech* MainShaderClass::getTech(const Str8& name) { return main ? main->getTech(name) : nullptr; }
ShaderTech* MainShaderClass::findTech(const Str8& name) { return main ? main->findTech(name) : nullptr; }

// Binds the renderer's present shadow map, or nothing if the renderer gives no hook. The binding
// is made at the time of the call, so a replaced shadow map needs another one.
void MainShaderClass::setShadowMapImage() {
  if (images.ShdMap) images.ShdMap->set(RendererSeam.shadowMapImage ? RendererSeam.shadowMapImage() : nullptr);
}

void MainShaderClass::setFurLightImage() {
  // Looked up on first use, as this may run before furSetup; del clears the pointer so that it is
  // fetched again.
  if (!fur.FurLight) fur.FurLight = GetShaderImage("FurLight");
  fur.FurLight->set(RendererSeam.lightImage ? RendererSeam.lightImage() : nullptr);
}

/******************************************************************************/
// Drawing with the main shader

void DrawSetCol(const Vec4& color, const Rect* rect) {
  MainShaderClass& m = MainShader;
  // Draws nothing before create or after del, when these pointers are null.
  if (!m.techs.SetCol || !m.params.Color[0]) return;
  m.params.Color[0]->set(color);
  m.techs.SetCol->draw(nullptr, rect);
}

void DrawColored(const Image* image, const Color& color, const Color& color_add, const Rect* rect) {
  MainShaderClass& m = MainShader;
  // Testing Color[1] covers Color[0] as well: create fills the parameters in one pass and del
  // resets them together.
  if (!m.techs.DrawC || !m.params.Color[1]) return;
  m.params.Color[0]->set(color);
  m.params.Color[1]->set(color_add);
  m.techs.DrawC->draw(image, rect);
}

void DrawImage(const Image* image, const Rect* rect) {
  if (ShaderTech* t = MainShader.techs.Draw) t->draw(image, rect);
}

/******************************************************************************/
// Display steps

void InstallShaderSteps(Bool main_shader) {
  // Fills the display's table of steps, through which it reaches samplers, buffers and the main
  // shader. With main_shader false the creation step stays null, while the other steps are still
  // installed.
  DisplayHooks& h = DisplayHook;
  h.initSamplers = InitSamplers;
  h.mainShader = nullptr;
  if (main_shader)
    h.mainShader = [] {
      // The matrices are set up after create, when the parameter pointers have been filled.
      MainShader.create();
      if (RendererSeam.setupMatrices) RendererSeam.setupMatrices();
    };
  h.initVtxInd = InitVtxInd;
  h.shutVtxInd = ShutVtxInd;
  h.mainShaderDel = [] {
    MainShader.del();
    ShutSamplers();
  };
  h.resetBindCaches = ResetBindCaches;
  h.restoreSamplers = RestoreSamplers;
  h.restoreImages = RestoreImages;
  h.pixelSampler0 = PixelSampler0;
  h.clipPlane = [](const Vec4& plane) {
    // A plane that arrives while the main shader is not loaded is dropped here.
    if (ShaderParam* p = MainShader.params.ClipPlane) p->set(plane);
  };
}

/******************************************************************************/
// Fur

static Str FurImageName(Int i) { return Str(u"Gfx/Fx/fur/") + i + u".gfx"; }

// Takes the new reference before releasing the old one, so an image that is reloaded into its own
// slot never loses its last reference in between. A missing image leaves the slot null.
static void FurReload(const Image*& slot, Int i) {
  const Image* image = ImageSeam.get ? ImageSeam.get(FurImageName(i)()) : nullptr;
  if (slot && ImageSeam.release) ImageSeam.release(slot);
  slot = image;
}

// Fills all 48 slots, replacing slot 0 if furSetup has loaded it. The flag is set even if some
// images are missing, so those slots stay null until del resets it and not every draw tries again.
void MainShaderClass::furLoadImages() {
  for (Int i = 47; i >= 0; i--) FurReload(fur.images[i], i);
  fur.loaded = true;
}

// Loads only image 0, and only with fur switched on; the 47 shell images wait for the first
// furDraw. FurBase is bound either way, to null if slot 0 is empty.
void MainShaderClass::furSetup() {
  if (Display.fur) FurReload(fur.images[0], 0);
  fur.FurBase = GetShaderImage("FurBase");
  fur.FurBase->set(fur.images[0]);
  fur.FurLayer = GetShaderImage("FurLayer");
  fur.FurLight = GetShaderImage("FurLight");
}

// Shells thin with distance: a = 1 draws all 47, a = 0 one.
void MainShaderClass::furDraw(ShaderTech& t, Int indexes, const Matrix& m) {
  // Expects the caller to have made t current and bound the mesh's buffers, as the loop below
  // sends only constants and images before each draw.
  if (!fur.loaded) furLoadImages();
  if (!fur.FurLayer) fur.FurLayer = GetShaderImage("FurLayer");
  Flt a = 1;
  const RendererHook& r = RendererSeam;
  Bool ortho = r.viewOrthographic && r.viewOrthographic();
  const Matrix* camera = r.cameraMatrix ? r.cameraMatrix() : nullptr;
  // In an orthographic view, or without the camera hooks, a stays 1 and every shell is drawn.
  if (!ortho && camera && r.viewFovY) {
    Flt scale = m.x.length();
    // Depth along the camera's axis times the field of view, divided by the object's scale, so a
    // larger object keeps its shells further out. Up to d = 5 all are drawn; d = 10 gives a = 0.5.
    // An object at or behind the camera plane counts as near.
    Flt d = Dot(m.pos - camera->pos, camera->z) * r.viewFovY() / (scale > 0 ? scale : 1);
    a = d <= 0 ? 1 : Sat(5 / d);
  }
  // Spreads a * 46 + 1 shells evenly over 1..47. With a = 0.5 the step is 47 / 24, about 1.96, and
  // i runs 1, 3, 5 and so on for 24 shells. The step is never below 1, so no shell is drawn twice.
  Flt step = 47 / (a * 46 + 1), s = 1;
  for (Int i = 1; i < 48; i = Int(s + 0.5f)) {
    fur.FurLayer->set(fur.images[i]);
    // Uses the unrounded s, so the spacing stays even while i is rounded to the nearest image. The
    // value grows from about 0.0032 at s = 1 to 0.15 at s = 47.
    if (params.Step) params.Step->set(s * 0.15f * (1.0f / 47));
    // Step and FurLayer changed for this shell, so constants and images have to be sent again
    // before its draw.
    t.updateBuffers();
    t.setPSImages();
    Gpu::drawIndexed(indexes, 0, 0);
    s += step;
  }
}

/******************************************************************************/
// Effect groups

namespace {

// Short form for the effect groups, which leaves the pair exclusion at its defaults.
void BindNames(ShaderFile* file, CChar8* pattern, Bool required, ShaderTech** first) {
  BindNames(file, ShaderNames{pattern, required}, first);
}

// The group's file, once; false when it was there already or can not load.
Bool LoadGroup(EffectShaders& g, CChar* file) {
  // The file pointer doubles as the loaded mark. After a failed load it stays null, so a later
  // load call tries again.
  if (g.shader) return false;
  g.shader = Shaders.require(file);
  return g.shader != nullptr;
}

} // namespace

// Sixteen names in slots [4][2][2]: "AO2N" has i = 2 * 4 + 1 = 9. All are required, so a missing
// one stops the program once the file itself has loaded.
void AmbientOcclusionShaders::load() {
  if (!LoadGroup(*this, u"Ambient Occlusion")) return;
  BindNames(shader, "AO{0,1,2,3}{,J}{,N}", true, &AO[0][0][0]);
  BindNames(shader, "AOBlur{0,1,2}", true, AOBlur);
}

void DepthOfFieldShaders::load() {
  if (!LoadGroup(*this, u"Depth of Field")) return;
  CChar8* names[] = {"DofDS", "DofDSH", "DofDSC", "DofDSHC", "DofCopy", "DofBX", "DofBY", "DofBXH", "DofBYH", "Dof", "DofD"};
  ShaderTech** dest[] = {&DofDS, &DofDSH, &DofDSC, &DofDSHC, &DofCopy, &DofBX, &DofBY, &DofBXH, &DofBYH, &Dof, &DofD};
  // These techniques are optional, so a missing one does not stop the program as it would in the
  // ambient occlusion group.
  for (Int i = 0; i < Elms(names); i++) BindNames(shader, names[i], false, dest[i]);
}

void HdrShaders::load() {
  if (!LoadGroup(*this, u"Hdr")) return;
  BindNames(shader, "HdrDS0{,W}", true, HdrDS0);
  BindNames(shader, "HdrDS1", true, &HdrDS1);
  BindNames(shader, "HdrUpdate", true, &HdrUpdate);
  BindNames(shader, "Hdr", true, &Hdr);
}

void LayeredCloudsShaders::load() {
  if (!LoadGroup(*this, u"Layered Clouds")) return;
  CChar8* names[] = {"CL[0]", "CL[1]", "CL[2]", "CL[3]"};
  for (Int i = 0; i < 4; i++) CL[i] = GetShaderParam(names[i]);
  // The first index is the number in the name less one: "Clouds3M" has i = 2 * 4 + 1 = 9, which is
  // [2][0][1].
  BindNames(shader, "Clouds{1,2,3,4}{,B}{,M}", true, &Clouds[0][0][0]);
}

void MotionBlurShaders::load() {
  if (!LoadGroup(*this, u"Motion Blur")) return;
  CChar8* names[] = {"MtnExplosion", "MBlurConvert", "MBlurConvertC", "MBlurConvertH", "MBlurConvertHC", "OverlapX",
                     "OverlapY", "OverlapXH", "OverlapYH", "LeakRemove", "LeakRemoveH", "LeakRemoveC", "LeakRemoveHC"};
  ShaderTech** dest[] = {&MtnExplosion, &MBlurConvert, &MBlurConvertC, &MBlurConvertH, &MBlurConvertHC, &OverlapX,
                         &OverlapY, &OverlapXH, &OverlapYH, &LeakRemove, &LeakRemoveH, &LeakRemoveC, &LeakRemoveHC};
  for (Int i = 0; i < Elms(names); i++) BindNames(shader, names[i], false, dest[i]);
  BindNames(shader, "MBlur{,H}{,C}{,D}", false, &MBlur[0][0][0]);
}

// Loads the file only; no technique is bound here, so the result of LoadGroup is not needed.
void VolumetricCloudsShaders::load() { LoadGroup(*this, u"Volumetric Clouds"); }

void VolumetricLightsShaders::load() {
  if (!LoadGroup(*this, u"Volumetric Lights")) return;
  Light_point_range = GetShaderParam("Light_point_range");
  // Here too the first index is one less than the number: "VolDir4C" goes to slot 3 * 2 + 1 = 7,
  // which is [3][1].
  BindNames(shader, "VolDir{1,2,3,4,5,6}{,C}", true, &VolDir[0][0]);
  BindNames(shader, "VolPnt", true, &VolPnt);
  BindNames(shader, "VolSqr", true, &VolSqr);
  BindNames(shader, "VolCone", true, &VolCone);
  BindNames(shader, "Volumetric", true, &Volumetric);
  BindNames(shader, "VolumetricA", true, &VolumetricA);
}

// Shader model 4 has no ocean (it takes the lake's techniques) and lights
// water with no shadow maps (every count is 0).
void WaterShaders::load() {
  if (!LoadGroup(*this, u"Water")) return;
  Bool model4 = Display.shaderModel == 4;
  for (Int f = 0; f < 2; f++) {
    CChar8* F = f ? "F" : "";
    Lake[f] = shader->getTech(Str8("Lake") += F);
    River[f] = shader->getTech(Str8("River") += F);
    // On model 4 the ocean slots hold the lake's pointers, so drawing code can use them without
    // asking for the model.
    Ocean[f] = model4 ? Lake[f] : shader->getTech(Str8("Ocean") += F);
    for (Int count = 0; count < 7; count++)
      for (Int s = 0; s < 2; s++) {
        Str8 suffix;
        // Builds the tail in the order count, S, F: count 3 with both others set gives "LakeL3SF".
        // On model 4 all seven counts look up the 0 name, so each slot is still filled.
        suffix += Int(model4 ? 0 : count);
        if (s) suffix += "S";
        suffix += F;
        LakeL[count][s][f] = shader->getTech(Str8("LakeL") += suffix);
        RiverL[count][s][f] = shader->getTech(Str8("RiverL") += suffix);
        OceanL[count][s][f] = model4 ? LakeL[count][s][f] : shader->getTech(Str8("OceanL") += suffix);
      }
  }
  BindNames(shader, "Apply{,R}{,D}", false, &Apply[0][0]);
  BindNames(shader, "Under{,R}", false, Under);
  // ShdDir starts at one, unlike the light arrays above, which start at zero: "WaterShdDir4" is
  // ShdDir[3], while "LakeL4" is LakeL[4][0][0].
  BindNames(shader, "WaterShdDir{1,2,3,4,5,6}", true, ShdDir);
  BindNames(shader, "WaterShdPnt", true, &ShdPnt);
  BindNames(shader, "WaterShdCone", true, &ShdCone);
  BindNames(shader, "WaterLightDir{,S}", true, LightDir);
  BindNames(shader, "WaterLightPnt{,S}", true, LightPnt);
  BindNames(shader, "WaterLightSqr{,S}", true, LightSqr);
  BindNames(shader, "WaterLightCone{,S}", true, LightCone);
}

} // namespace ZR
