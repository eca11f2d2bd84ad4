// The batcher by the GPU layer's draw counts: batches that share a draw,
// reservations past the capacity, vertexes placed after earlier strides,
// indexed quads, types without techniques, colours and sampler overrides.

#include <cstring>

#include "graphics/sampler.h"
#include "image/image.h"
#include "shader_fixture.h"

using namespace ZR;
using namespace ZR::ShaderTest;

namespace {

class Batcher_ : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    ASSERT_TRUE(startWithMain());
    DisplayLock.lock();
    before_ = Gpu::counters();
  }
  void TearDown() override {
    DisplayLock.unlock();
    Fixture::TearDown();
  }
  ULong draws() { return (Gpu::counters() - before_)[Gpu::Call::Draw]; }
  void mark() { before_ = Gpu::counters(); }

 private:
  Gpu::Counters before_;
};

}  // namespace

TEST_F(Batcher_, TwoLinesShareOneDraw) {
  Batcher.line(Vec2(0, 0), Vec2(1, 1));
  Batcher.line(Vec2(1, 0), Vec2(0, 1));
  EXPECT_EQ(Batcher.type(), 1);
  EXPECT_EQ(Batcher.open(), 4);
  EXPECT_EQ(draws(), 0u);
  Batcher.end();
  EXPECT_EQ(draws(), 1u);
  EXPECT_EQ(Batcher.used(), 4);
  EXPECT_EQ(Batcher.type(), 0);
}

TEST_F(Batcher_, AReservationPastTheCapacityDrawsWhatWasOpenAndFails) {
  Batcher.setType(1);
  EXPECT_EQ(Batcher.capacity(), 4096);
  ASSERT_TRUE(Batcher.addVtx(3));
  EXPECT_FALSE(Batcher.addVtx(5000));
  EXPECT_EQ(draws(), 1u);
  EXPECT_EQ(Batcher.open(), 0);
  EXPECT_EQ(Batcher.used(), 0);  // the buffer starts over
  ASSERT_TRUE(Batcher.addVtx(4096));
  Batcher.clear();
  Batcher.setType(16);
  EXPECT_EQ(Batcher.capacity(), 341);
  Batcher.clear();
}

// Vertexes of a new stride start after everything written before.
TEST_F(Batcher_, ANewStrideStartsAfterTheBytesUsed) {
  Batcher.setType(3);
  ASSERT_TRUE(Batcher.addVtx(3));
  Batcher.flush();
  EXPECT_EQ(draws(), 1u);
  EXPECT_EQ(Batcher.usedBytes(), 48);
  Batcher.clear();
  Batcher.setType(6);
  EXPECT_EQ(Batcher.buffer().vtxSize(), 20);
  EXPECT_EQ(Batcher.used(), 3);  // 60 bytes in, not 40
  Batcher.clear();
}

TEST_F(Batcher_, IndexedQuadsDrawWholeQuads) {
  Batcher.setType(3, BATCH_QUADS);
  EXPECT_TRUE(Batcher.indexedQuads());
  ASSERT_TRUE(Batcher.addVtx(6));
  Batcher.flush();
  EXPECT_EQ(draws(), 1u);
  EXPECT_EQ(Batcher.used(), 6);  // the two extra vertexes count as used
  mark();
  ASSERT_TRUE(Batcher.addVtx(3));  // not one whole quad: dropped
  Batcher.flush();
  EXPECT_EQ(draws(), 0u);
  EXPECT_EQ(Batcher.used(), 6);
  Batcher.clear();
}

TEST_F(Batcher_, TypesWithoutATechniqueDrawOnlyWithOne) {
  for (Int type : {12, 13, 16}) {
    mark();
    Batcher.setType(type);
    EXPECT_FALSE(Batcher.tech()) << type;
    ASSERT_TRUE(Batcher.addVtx(3));
    Batcher.end();
    EXPECT_EQ(draws(), 0u) << type;
    Batcher.shader(MainShader.techs.Draw3DFlat);
    Batcher.setType(type);
    ASSERT_TRUE(Batcher.addVtx(3));
    Batcher.end();
    EXPECT_EQ(draws(), 1u) << type;
  }
  Batcher.setType(3, BATCH_COLORED);
  EXPECT_EQ(Batcher.tech(), MainShader.techs.Draw2DTexC);
  Batcher.clear();
}

TEST_F(Batcher_, ColoursDrawTheOpenBatchOnlyWhenTheyChange) {
  ShaderParam* color = MainShader.params.Color[0];
  ShaderParam* add = MainShader.params.Color[1];
  Batcher.color(Color(255, 0, 0));
  Batcher.line(Vec2(0, 0), Vec2(1, 1));
  color->set(Vec4(0, 0, 0, 0));  // to see that the same colour sets it again
  Batcher.color(Color(255, 0, 0));
  EXPECT_EQ(draws(), 0u);
  Flt red;
  std::memcpy(&red, color->data, 4);
  EXPECT_EQ(red, 1.0f);
  Batcher.colorAdd(Color(0, 255, 0, 0));
  EXPECT_EQ(draws(), 0u);
  Flt green;
  std::memcpy(&green, add->data + 4, 4);
  EXPECT_EQ(green, 1.0f);
  Batcher.color(Color(0, 0, 255));
  EXPECT_EQ(draws(), 1u);
  Batcher.clear();
}

// A sampler override lasts until clear, which gives slot 0 back the
// display state's choice.
TEST_F(Batcher_, ClearRestoresTheDisplayStatesSampler) {
  Display.samplerClamp();
  Batcher.samplerLinearWrap();
  EXPECT_EQ(StageSampler(3, 0), &SamplerLinearWrap);
  EXPECT_TRUE(Batcher.stateFlags() & BATCH_SAMPLER);
  Batcher.clear();
  EXPECT_EQ(StageSampler(3, 0), &SamplerLinearClamp);
  Display.samplerDefault();
  Batcher.samplerLinearWCC();
  Batcher.clear();
  EXPECT_EQ(StageSampler(3, 0), &SamplerDefault);
  SamplerPoint.setPS(0);
  Batcher.clear();  // no override: slot 0 stays
  EXPECT_EQ(StageSampler(3, 0), &SamplerPoint);
  Display.samplerClamp();
}

// An image deleted while it is the batch's, and another made in the same
// place (as a cache reuses a slot): the new one is bound, not taken for the
// old one and left out.
TEST_F(Batcher_, AnImageMadeWhereADeletedOneWasIsBound) {
  ShaderImage* col = MainShader.images.Col;
  ASSERT_NE(col, nullptr);
  Image image;
  ASSERT_TRUE(image.createTry(4, 4, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 1));
  Batcher.image(&image);
  EXPECT_EQ(col->get(), &image);
  image.del();
  EXPECT_EQ(col->get(), nullptr);
  EXPECT_EQ(Batcher.currentImage(), nullptr);
  ASSERT_TRUE(image.createTry(8, 8, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 1));
  Batcher.image(&image);
  EXPECT_EQ(col->get(), &image);
  Batcher.clear();
}
