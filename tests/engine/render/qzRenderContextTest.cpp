/*
 * Checks the render context from both ends: which records its setters append to the byte stream,
 * and which device calls come out when that stream is executed. The state cache cases record
 * without a device and compare the stream as code/size strings, so a call that adds no string was
 * skipped as already current. The execution cases write records that point to objects made on a
 * fake device, run the stream after SetUp has emptied the call log, and compare the logged calls
 * by alias. The textured quad registered with qzGpuResources is shared state, so tests that need
 * it set it before recording and clear it before they end.
 */
#include "engine/render/qzRenderContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/render/qzAnimPage.h"
#include "engine/render/qzGpuBuffer.h"
#include "engine/render/qzGpuResources.h"
#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzPixelShader.h"
#include "engine/render/qzRenderTargetTable.h"
#include "engine/render/qzShaderPair.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzVertexShader.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/LogCapture.h"

namespace render_context_test {

using namespace sys::gpu;
using render_test::FakeRenderDevice;

// The records of a stream as "code/size".
std::vector<std::string> Records(const qzRenderContext& context) {
    std::vector<std::string> records;
    for (const uint8_t* at = context.Start(); at < context.Cursor();) {
        // The remaining byte count lets the size function refuse a record that is cut off at the
        // cursor. It answers 0 for that, and the loop has to stop there, since stepping by 0 would
        // never end.
        const uint32_t size = qzCommandRecordSize(at, uint32_t(context.Cursor() - at));
        if (size == 0) {
            records.push_back("unreadable");
            break;
        }
        uint32_t code;
        // The code is the first four bytes of a record. Copying it out avoids reading a uint32_t
        // through a byte pointer that may not be aligned.
        std::memcpy(&code, at, 4);
        records.push_back(std::to_string(code) + "/" + std::to_string(size));
        at += size;
    }
    return records;
}

// ---- the state cache -------------------------------------------------------------------------------

struct CacheObjects {
    qzShaderPair pair;
    qzIndexBuffer indices;
    qzGpuBuffer quad, instances, other;
    qzTexture texture;
};

// One row of the cache table: record makes the calls on a fresh context, and expected lists the
// records that must be left in the stream, in order.
struct CacheCase {
    const char* name;
    std::function<void(qzRenderContext&, CacheObjects&)> record;
    std::vector<std::string> expected;
};
// GoogleTest finds this overload by argument lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const CacheCase& c, std::ostream* os) {
    *os << c.name;
}

void NoOp(void*) {}

// The two blocks differ in their depth state alone, so changing from one to the other must record
// a single depth record.
const qzRenderStateBlock kLayerBlock = {&kBlendAlpha, &kDepthTest, &kRasterNoCull};
const qzRenderStateBlock kOtherBlock = {&kBlendAlpha, &kDepthOff, &kRasterNoCull};
// Three registers of four floats. Recorded together they take 12 bytes of header and 3 * 16 bytes
// of values, which gives the 60 in "7/60".
float g_vectors[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};

const CacheCase kCacheCases[] = {
    {"SameBlendTwiceRecordsOnce",
     [](qzRenderContext& c, CacheObjects&) {
         c.SetBlendState(&kBlendAlpha);
         c.SetBlendState(&kBlendAlpha);
     },
     {"20/12"}},
    {"BlendAgainAfterResetRecordsAgain",
     [](qzRenderContext& c, CacheObjects&) {
         c.SetBlendState(&kBlendAlpha);
         // Reset forgets what is current but leaves the stream alone: the first blend record is
         // still there, and the same block is recorded a second time.
         c.Reset();
         c.SetBlendState(&kBlendAlpha);
     },
     {"20/12", "20/12"}},
    {"BlocksCompareByIdentity",
     [](qzRenderContext& c, CacheObjects&) {
         c.SetBlendState(&kBlendAlpha);
         c.SetBlendState(&kBlendOpaque);
         // The cache remembers just the latest block, so going back to an earlier one is a change
         // and costs a third record.
         c.SetBlendState(&kBlendAlpha);
     },
     {"20/12", "20/12", "20/12"}},
    {"StateBlockRecordsEachOfItsBlocksSeparately",
     [](qzRenderContext& c, CacheObjects&) {
         kLayerBlock.Record(c);
         // The second call finds all three blocks current and adds nothing. The third, with the
         // other block, adds only code 21 for the changed depth state.
         kLayerBlock.Record(c);
         kOtherBlock.Record(c);
     },
     {"20/12", "21/12", "22/12", "21/12"}},
    {"VertexConstantsEqualToTheCacheRecordNothing",
     [](qzRenderContext& c, CacheObjects&) {
         c.SetVertexConstants(10, &g_vectors[0][0], 3);
         c.SetVertexConstants(10, &g_vectors[0][0], 3);
         // Registers 11 and 12 already hold these values from the first call, although that call
         // began at 10. The comparison is made against the cached register contents, not against
         // the arguments of the previous call.
         c.SetVertexConstants(11, &g_vectors[1][0], 2);
     },
     {"7/60"}},
    {"OneDifferentByteRecordsAllRegisters",
     [](qzRenderContext& c, CacheObjects&) {
         float v[3][4];
         std::memcpy(v, g_vectors, sizeof v);
         c.SetVertexConstants(10, &v[0][0], 3);
         // Flips one bit in the last of the twelve floats. The second record is again 60 bytes
         // long, so a difference in one register resends the whole range passed in, not just that
         // register.
         reinterpret_cast<uint8_t*>(&v[2][3])[0] ^= 1;
         c.SetVertexConstants(10, &v[0][0], 3);
     },
     {"7/60", "7/60"}},
    {"PixelConstantAndEqualColourConstantRecordOnce",
     [](qzRenderContext& c, CacheObjects&) {
         const float black[4] = {0, 0, 0, 1};
         c.SetPixelConstant(4, black);
         // The packed colour unpacks to 0, 0, 0, 1, the value that SetPixelConstant has just
         // stored in register 4, so it is skipped. Both setters share one cache entry per
         // register; the next colour differs and is recorded.
         c.SetColorConstant(4, 0xFF000000u);
         c.SetColorConstant(4, 0xFFFF0000u);
     },
     {"6/28", "6/28"}},
    {"ShaderPairOnceAndNoneAfterResetIsCurrent",
     [](qzRenderContext& c, CacheObjects& o) {
         c.SetShaderPair(&o.pair);
         c.SetShaderPair(&o.pair);
         c.Reset();
         // After Reset the cached pair is null, so asking for no pair matches it and nothing is
         // recorded.
         c.SetShaderPair(nullptr);
     },
     {"3/12"}},
    {"IndexBufferOnce",
     [](qzRenderContext& c, CacheObjects& o) {
         c.SetIndexBuffer(&o.indices);
         c.SetIndexBuffer(&o.indices);
     },
     {"8/12"}},
    {"VertexBufferAfterInstancingWithoutResetStreamsIsSkipped",
     [](qzRenderContext& c, CacheObjects& o) {
         c.SetVertexBuffer(&o.quad);
         c.SetInstancedStreams(&o.instances, 4, 0);
         // Instancing leaves the quad current as vertex buffer, so this call adds nothing. A
         // caller that returns to plain drawing must write the stream reset in between, because
         // that record is what puts the stream frequencies back to 1.
         c.SetVertexBuffer(&o.quad);
     },
     {"9/12", "10/28"}},
    {"VertexBufferAfterResetStreamsIsRecordedAgain",
     [](qzRenderContext& c, CacheObjects& o) {
         c.SetVertexBuffer(&o.quad);
         c.SetInstancedStreams(&o.instances, 4, 0);
         // Executing code 11 unbinds both streams, so writing it must also drop the cached vertex
         // buffer. Otherwise the next SetVertexBuffer would be skipped and the draw would have no
         // stream 0.
         c.WriteResetStreams();
         c.SetVertexBuffer(&o.quad);
     },
     {"9/12", "10/28", "11/4", "9/12"}},
    {"InstancedStreamsCompareAllFour",
     [](qzRenderContext& c, CacheObjects& o) {
         // The first call is recorded and its repeat is not. Each later call changes one argument,
         // first instance, then instance count, then buffer, and each change alone is enough for a
         // new record: five calls, four records.
         c.SetInstancedStreams(&o.instances, 4, 0);
         c.SetInstancedStreams(&o.instances, 4, 0);
         c.SetInstancedStreams(&o.instances, 4, 4);
         c.SetInstancedStreams(&o.instances, 2, 4);
         c.SetInstancedStreams(&o.other, 2, 4);
     },
     {"10/28", "10/28", "10/28", "10/28"}},
    {"VertexBufferForgetsTheInstanceBuffer",
     [](qzRenderContext& c, CacheObjects& o) {
         c.SetInstancedStreams(&o.instances, 4, 0);
         // Binding a plain vertex buffer replaces what instancing had set up, so the identical
         // instancing call after it must be recorded again.
         c.SetVertexBuffer(&o.other);
         c.SetInstancedStreams(&o.instances, 4, 0);
     },
     {"10/28", "9/12", "10/28"}},
    {"ClearTextureStageRightAfterResetRecordsNothing",
     [](qzRenderContext& c, CacheObjects&) { c.ClearTextureStage(0); },
     {}},
    {"TextureOnceThenClearOnce",
     [](qzRenderContext& c, CacheObjects& o) {
         c.SetTexture(0, &o.texture);
         c.SetTexture(0, &o.texture);
         // Emptying a stage that holds a texture records code 15 once; the repeat finds the stage
         // empty. Stage 1 has a cache entry of its own, so the same texture is recorded there
         // although stage 0 has seen it.
         c.ClearTextureStage(0);
         c.ClearTextureStage(0);
         c.SetTexture(1, &o.texture);
     },
     {"12/16", "15/8", "12/16"}},
    {"RenderTargetTextureOnceByIndex",
     [](qzRenderContext& c, CacheObjects&) {
         c.SetRenderTargetTexture(1, 2);
         c.SetRenderTargetTexture(1, 2);
         c.SetRenderTargetTexture(1, 3);
     },
     {"13/12", "13/12"}},
    {"NoTextureOverARenderTargetIsRecorded",
     [](qzRenderContext& c, CacheObjects&) {
         c.SetRenderTargetTexture(1, 2);
         // A stage that shows a render target does not count as empty, so setting a null texture
         // is recorded, with code 12. After that the stage is empty and ClearTextureStage has
         // nothing to do.
         c.SetTexture(1, nullptr);
         c.ClearTextureStage(1);
     },
     {"13/12", "12/16"}},
    {"AddressPairOnce",
     [](qzRenderContext& c, CacheObjects&) {
         RecordStageStatePair(c, 2, address::kWrap, address::kClamp);
         RecordStageStatePair(c, 2, address::kWrap, address::kClamp);
         // Both modes travel in one record and are compared as a pair; a change in the second mode
         // alone sends both again.
         RecordStageStatePair(c, 2, address::kWrap, address::kWrap);
     },
     {"16/16", "16/16"}},
    {"ViewportOnceUntilAFieldChanges",
     [](qzRenderContext& c, CacheObjects&) {
         c.SetViewport(0, 0, 640, 480, 0.0f, 1.0f);
         c.SetViewport(0, 0, 640, 480, 0.0f, 1.0f);
         c.SetViewport(0, 0, 640, 480, 0.0f, 0.5f);
     },
     {"2/20", "2/20"}},
    {"IndexedDrawsAreNeverSkipped",
     [](qzRenderContext& c, CacheObjects&) {
         c.DrawIndexedTriangles(4, 0, 2);
         // Draws are actions, not state. Leaving out an equal one would lose geometry, so they
         // bypass the cache.
         c.DrawIndexedTriangles(4, 0, 2);
     },
     {"24/20", "24/20"}},
    {"CallbackThatChangesDeviceStateResetsTheCache",
     [](qzRenderContext& c, CacheObjects&) {
         c.SetBlendState(&kBlendAlpha);
         // The third argument says that the callback changes device state. What the cache holds
         // may then no longer be true on the device, so it is forgotten and the same blend block
         // is recorded again.
         c.WriteCallback(NoOp, nullptr, true);
         c.SetBlendState(&kBlendAlpha);
     },
     {"20/12", "32/20", "20/12"}},
    {"PlainCallbackKeepsTheCache",
     [](qzRenderContext& c, CacheObjects&) {
         c.SetBlendState(&kBlendAlpha);
         // Without the flag the cache is kept, so a callback written this way must leave the
         // device state as it found it.
         c.WriteCallback(NoOp, nullptr);
         c.SetBlendState(&kBlendAlpha);
     },
     {"20/12", "32/20"}},
};

class StateCacheTest : public ::testing::TestWithParam<CacheCase> {};

TEST_P(StateCacheTest, RecordsOnlyWhatIsNotCurrent) {
    CacheObjects objects;
    // The instancing cases take their per-vertex geometry from this registered quad. It lives on
    // the stack of this test, which is why the registration is cleared again at the end.
    qzGpuResources::SetTexturedQuad(&objects.quad);
    qzRenderContext context(0x1000);
    GetParam().record(context, objects);
    EXPECT_EQ(Records(context), GetParam().expected);
    qzGpuResources::SetTexturedQuad(nullptr);
}

// The name field becomes part of the test name, so names must be unique within a table and consist
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StateCacheTest, ::testing::ValuesIn(kCacheCases),
                         [](const ::testing::TestParamInfo<CacheCase>& info) { return info.param.name; });

TEST(qzRenderContext, Skip4CarriesTheCurrentShaderPair) {
    qzShaderPair pair;
    qzRenderContext context(0x100);
    context.SetShaderPair(&pair);
    // WriteSkip4 takes no argument; the pair it stores comes from the cache, so it is the one set
    // last.
    context.WriteSkip4();
    ASSERT_EQ(Records(context), (std::vector<std::string>{"3/12", "4/12"}));
    // The first record is 12 bytes long, so the second starts at offset 12. It has the layout of
    // the shader pair record, which lets the same struct read it.
    const qzShaderPair* carried = reinterpret_cast<const qzCmdShaderPair*>(context.Start() + 12)->pair;
    EXPECT_EQ(carried, &pair);
}

TEST(qzRenderContext, AFullStreamRefusesTheRecordAndKeepsTheCacheTrue) {
    LogCapture log;
    // Room for one 12-byte record, with 4 bytes left over.
    qzRenderContext context(16);
    context.SetBlendState(&kBlendAlpha);
    context.SetDepthState(&kDepthTest); // 12 more bytes do not fit
    EXPECT_TRUE(log.Contains("do not fit"));
    EXPECT_EQ(Records(context), (std::vector<std::string>{"20/12"}));
    // A refused record must not enter the cache, or a later request for the same block would be
    // skipped though the device never received it. This is checked before Rewind, while the stream
    // is still full.
    EXPECT_EQ(context.Cache().depth, nullptr);
    context.Rewind();
    context.SetDepthState(&kDepthTest);
    EXPECT_EQ(Records(context), (std::vector<std::string>{"21/12"}));
}

TEST(qzRenderContext, OutOfRangeRegistersAndStagesAreRefused) {
    LogCapture log;
    qzRenderContext context(0x1000);
    const float v[4] = {1, 2, 3, 4};
    context.SetPixelConstant(20, v);
    std::vector<float> many(4 * 3, 0.0f);
    // Three registers from 390 cover 390 to 392. The range is refused as a whole, with no partial
    // record, as the zero byte count below shows.
    context.SetVertexConstants(390, many.data(), 3);
    context.SetTexture(8, nullptr);
    RecordStageStatePair(context, 8, 1, 1);
    EXPECT_EQ(context.Used(), 0u);
    // One log line for each of the four refused calls.
    EXPECT_EQ(log.Lines().size(), 4u);
}

TEST(qzRenderContext, RecordSizeRejectsUnknownCodesAndCutRecords) {
    // No record has code 39, so its size cannot be known and the answer is 0 even with 16 bytes at
    // hand.
    uint32_t words[4] = {39, 0, 0, 0};
    EXPECT_EQ(qzCommandRecordSize(reinterpret_cast<uint8_t*>(words), 16), 0u);
    words[0] = kCmd_VertexConstants;
    words[2] = 2; // two registers: 44 bytes
    EXPECT_EQ(qzCommandRecordSize(reinterpret_cast<uint8_t*>(words), 16), 0u);
    // The third word is the register count. With none, the record is just its 12-byte header,
    // which fits in the 16 bytes given.
    words[2] = 0;
    EXPECT_EQ(qzCommandRecordSize(reinterpret_cast<uint8_t*>(words), 16), 12u);
    // A viewport record takes 20 bytes, so 16 are too few.
    words[0] = kCmd_Viewport;
    EXPECT_EQ(qzCommandRecordSize(reinterpret_cast<uint8_t*>(words), 16), 0u);
}

// ---- execution ---------------------------------------------------------------------------------------

// Device objects for the records to point to, named in the expected lines by alias.
class ExecuteTest : public ::testing::Test {
protected:
    // Builds the device objects, gives them aliases and empties the call log, so that a test sees
    // just the calls of its own stream. Alias takes no object, which is why it directly follows
    // the creation it names.
    void SetUp() override {
        ASSERT_TRUE(m_rd.created);
        Device* d = m_rd.fake;
        ASSERT_EQ(d->CreateVertexShader("x", 1, &m_vs.deviceShader), Result::kOk);
        m_rd.Alias("VS");
        ASSERT_EQ(d->CreatePixelShader("x", 1, &m_ps.deviceShader), Result::kOk);
        m_rd.Alias("PS");
        m_pair = {&m_vs, &m_ps};
        ASSERT_EQ(d->CreateIndexBuffer(64, usage::kWriteOnly, Format::kIndex16, Pool::kDefault,
                                       &m_indices.deviceBuffer),
                  Result::kOk);
        m_rd.Alias("IB");
        MakeBuffer(m_geometry, 5, 20, "GEO");
        MakeBuffer(m_instances, 18, 84, "INST");
        ASSERT_EQ(d->CreateTexture(4, 4, 1, 0, Format::kA8R8G8B8, Pool::kDefault, &m_texture.deviceTexture),
                  Result::kOk);
        m_rd.Alias("TEX");
        // The srgb value turns up in the expected lines as the value of sampler state 11: 1 for
        // this texture, 0 for a render target.
        m_texture.srgb = 1;
        m_texture.ready = 1;
        // Render target 0 draws straight into its texture; target 1 has a surface of its own.
        qzRenderTargetTable::Entry direct;
        ASSERT_EQ(d->CreateTexture(8, 8, 1, usage::kRenderTarget, Format::kA8R8G8B8, Pool::kDefault,
                                   &direct.texture),
                  Result::kOk);
        m_rd.Alias("RT0TEX");
        ASSERT_EQ(direct.texture->GetSurfaceLevel(0, &direct.surface), Result::kOk);
        // A level surface's name shows only where it is used.
        d->SetRenderTarget(3, direct.surface);
        d->SetRenderTarget(3, nullptr);
        // Index 1 is the SetRenderTarget call that bound the surface, after the GetSurfaceLevel
        // call. The name is the text between ", " and the closing bracket: in "SetRenderTarget(3,
        // S)" the separator is at 17, so it starts at 19 and is 21 - 17 - 3 = 1 character long.
        const std::string bind = m_rd.fake->TakeCalls().at(1);
        m_rd.aliases.emplace_back(bind.substr(bind.find(", ") + 2, bind.size() - bind.find(", ") - 3),
                                  "RT0SURF");
        // The table hands out indices in order of adoption. The cases refer to the targets as 0
        // and 1, so the order of the two Adopt calls matters.
        ASSERT_EQ(m_targets.Adopt(direct), 0);
        qzRenderTargetTable::Entry separate;
        // Marks the surface as distinct from the texture, so that a resolve has to copy one into
        // the other.
        separate.separateSurface = 1;
        ASSERT_EQ(d->CreateTexture(8, 8, 1, usage::kRenderTarget, Format::kA8R8G8B8, Pool::kDefault,
                                   &separate.texture),
                  Result::kOk);
        m_rd.Alias("RT1TEX");
        ASSERT_EQ(d->CreateRenderTarget(8, 8, Format::kA8R8G8B8, false, &separate.surface), Result::kOk);
        m_rd.Alias("RT1SURF");
        ASSERT_EQ(m_targets.Adopt(separate), 1);
        m_rd.aliases.emplace_back(m_rd.formatDecls[5], "DECL5");
        // BeginFrame comes before the log is taken, so whatever it calls does not show up in the
        // expected lines.
        m_rd.device.BeginFrame();
        m_rd.Take();
        // Fills the whole stream with a non-zero pattern. A field that a writer leaves unset then
        // holds 0xAB bytes instead of a zero that might pass for a correct value.
        std::memset(m_context.Start(), 0xAB, 0x1000);
    }
    void TearDown() override {
        m_vs.deviceShader->Release();
        m_ps.deviceShader->Release();
        m_texture.ReleaseTextures();
        m_targets.Release(nullptr);
    }

    // Makes room for eight elements. With a stride of 20 the geometry buffer is 160 bytes, the
    // size the dynamic upload test uses for its CPU copies.
    void MakeBuffer(qzGpuBuffer& buffer, int32_t format, uint32_t stride, const char* alias) {
        ASSERT_EQ(m_rd.fake->CreateVertexBuffer(stride * 8, usage::kWriteOnly, Pool::kDefault,
                                                &buffer.deviceBuffer),
                  Result::kOk);
        m_rd.Alias(alias);
        buffer.vertexFormat = format;
        buffer.stride = stride;
        buffer.capacity = 8;
    }

    // Executes the stream and returns the device calls it caused, removing them from the log. The
    // stream is not rewound, so a test can change an object and run the same records again.
    std::vector<std::string> Run() {
        m_executed = m_context.Execute(m_rd.device);
        return m_rd.Take();
    }

    // Declared first and therefore destroyed last, after the members that point to objects of its
    // device.
    FakeRenderDevice m_rd;
    qzRenderTargetTable m_targets;
    // The capacity must match the number of bytes that SetUp fills.
    qzRenderContext m_context{0x1000};
    qzVertexShader m_vs;
    qzPixelShader m_ps;
    qzShaderPair m_pair;
    qzIndexBuffer m_indices;
    qzGpuBuffer m_geometry, m_instances;
    qzTexture m_texture;
    // Records executed by the last Run. A skip record counts itself, but the records it jumps over
    // do not count.
    uint32_t m_executed = 0;
};

// Needed ahead of its definition: a case takes the fixture as an argument, while the fixture takes
// the case type as its parameter.
class ExecuteTable;
struct ExecuteCase {
    const char* name;
    std::function<void(qzRenderContext&, ExecuteTable&)> write;
    std::vector<std::string> expected; // a line ending in '*' matches any line it begins
};
void PrintTo(const ExecuteCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds the case parameter to the shared fixture, so plain TEST_F tests can use ExecuteTest without
// one. The accessors are public because the case lambdas are not members and cannot reach the
// protected objects.
class ExecuteTable : public ExecuteTest, public ::testing::WithParamInterface<ExecuteCase> {
public:
    qzShaderPair* Pair() { return &m_pair; }
    qzIndexBuffer* Indices() { return &m_indices; }
    qzGpuBuffer* Geometry() { return &m_geometry; }
    qzTexture* Texture() { return &m_texture; }
};

using C = qzRenderContext;
using F = ExecuteTable;

// Values that can be told apart in the expected lines: 5 arrives in state 57, and the mask 0xF0
// arrives as 240 in both 58 and 59.
const qzDepthBlock kStencilBlock = {
    1, 1, 1, cmp::kLessEqual, 5, 0xF0, cmp::kEqual, stencilop::kKeep, stencilop::kIncr, stencilop::kReplace};
// In slot 0, -1 stands for the back buffer; in the other three slots it unbinds the target.
const int32_t kBackBufferOnly[4] = {-1, -1, -1, -1};
const int32_t kTwoTargets[4] = {0, 1, -1, -1};

// Each row starts from the fixture's fresh context, so the first setter call in a row is recorded.
// The expected lines give the device calls in their exact order.
const ExecuteCase kExecuteCases[] = {
    {"NopsAndSkipsDoNothing",
     [](C& c, F&) {
         c.Append<qzCmdBare>(kCmd_Nop);
         c.Append<qzCmdBare>(kCmd_Nop27);
         c.WriteSkip4();
         c.WriteSkip14(7);
         c.WriteSkip30();
     },
     {}},
    {"ClearBoth",
     [](C& c, F&) { c.WriteClear(true, true, 0xFF112233u, 0.5f, 3); },
     {"Clear(0, 0x7, 0xff112233, 0.5, 3)"}},
    {"ClearColourOnlyReadsNeitherDepthNorStencil",
     [](C& c, F&) { c.WriteClear(true, false, 0xFF112233u, 0.5f, 3); },
     {"Clear(0, 0x1, 0xff112233, 0, 0)"}},
    {"ClearDepthOnly",
     [](C& c, F&) { c.WriteClear(false, true, 0xFF112233u, 1.0f, 7); },
     {"Clear(0, 0x6, 0x00000000, 1, 7)"}},
    {"ClearNeither", [](C& c, F&) { c.WriteClear(false, false, 0, 0.0f, 0); }, {}},
    {"Viewport",
     [](C& c, F&) { c.SetViewport(1, 2, 30, 40, 0.0f, 1.0f); },
     {"SetViewport(1, 2, 30, 40, 0, 1)"}},
    {"ShaderPair",
     [](C& c, F& f) { c.SetShaderPair(f.Pair()); },
     {"SetVertexShader(VS)", "SetPixelShader(PS)"}},
    {"BoolConstants",
     [](C& c, F&) { c.WriteBoolConstants(0x5, 3); },
     {"SetVertexShaderConstantB(0, 3, 1 0 1)"}},
    {"PixelConstants",
     [](C& c, F&) {
         const float v[4] = {1, 2, 3, 4};
         c.SetPixelConstant(2, v);
     },
     {"SetPixelShaderConstantF(2, 1, 1 2 3 4)"}},
    {"VertexConstants",
     [](C& c, F&) {
         const float v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
         c.SetVertexConstants(9, v, 2);
     },
     {"SetVertexShaderConstantF(9, 2, 1 2 3 4 5 6 7 8)"}},
    {"IndexBuffer", [](C& c, F& f) { c.SetIndexBuffer(f.Indices()); }, {"SetIndices(IB)"}},
    {"VertexBufferSetsItsFormatsDeclarationOnce",
     [](C& c, F& f) {
         c.SetVertexBuffer(f.Geometry());
         c.WriteResetStreams();
         // Code 11 unbinds the streams but not the vertex declaration, so the second bind sends
         // the stream source and no second SetVertexDeclaration.
         c.SetVertexBuffer(f.Geometry());
     },
     {"SetVertexDeclaration(DECL5)", "SetStreamSource(0, GEO, 0, 20)", "SetStreamSourceFreq(0, 0x1)",
      "SetStreamSourceFreq(1, 0x1)", "SetIndices(null)", "SetStreamSource(0, null, 0, 0)",
      "SetStreamSource(1, null, 0, 0)", "SetStreamSource(0, GEO, 0, 20)"}},
    {"Texture",
     [](C& c, F& f) { c.SetTexture(3, f.Texture()); },
     {"SetTexture(3, TEX)", "SetSamplerState(3, 11, 1)"}},
    {"RenderTargetTexture",
     [](C& c, F&) { c.SetRenderTargetTexture(1, 0); },
     {"SetTexture(1, RT0TEX)", "SetSamplerState(1, 11, 0)"}},
    {"MissingRenderTargetBindsNothing",
     [](C& c, F&) { c.SetRenderTargetTexture(1, 9); },
     {"SetTexture(1, null)", "SetSamplerState(1, 11, 0)"}},
    {"ClearTexture",
     [](C& c, F& f) {
         c.SetTexture(2, f.Texture());
         c.ClearTextureStage(2);
     },
     {"SetTexture(2, TEX)", "SetSamplerState(2, 11, 1)", "SetTexture(2, null)"}},
    {"SamplerAddress",
     [](C& c, F&) { RecordStageStatePair(c, 1, address::kClamp, address::kWrap); },
     {"SetSamplerState(1, 1, 3)", "SetSamplerState(1, 2, 1)"}},
    {"SamplerFilter",
     [](C& c, F&) { c.WriteSamplerFilter(1, 1, 2); },
     {"SetSamplerState(1, 6, 1)", "SetSamplerState(1, 5, 2)"}},
    {"VertexTextures",
     [](C& c, F& f) {
         // Vertex textures use device samplers that start at 257: slot 1 becomes 258 and slot 2
         // becomes 259.
         c.WriteVertexTexture(1, f.Texture());
         c.WriteClearVertexTexture(2);
     },
     {"SetTexture(258, TEX)", "SetTexture(259, null)"}},
    {"OpaqueBlendSetsEnableAndMaskOnly",
     [](C& c, F&) { c.SetBlendState(&kBlendOpaque); },
     {"SetRenderState(27, 0)", "SetRenderState(168, 15)"}},
    {"AlphaBlendSetsTheFactors",
     [](C& c, F&) { c.SetBlendState(&kBlendAlpha); },
     {"SetRenderState(27, 1)", "SetRenderState(168, 15)", "SetRenderState(19, 5)", "SetRenderState(20, 6)",
      "SetRenderState(207, 2)", "SetRenderState(208, 1)"}},
    {"DepthWithoutStencil",
     [](C& c, F&) { c.SetDepthState(&kDepthTestWrite); },
     {"SetRenderState(7, 1)", "SetRenderState(14, 1)", "SetRenderState(23, 2)", "SetRenderState(52, 0)"}},
    {"DepthWithStencilUsesTheMaskForReadAndWrite",
     [](C& c, F&) { c.SetDepthState(&kStencilBlock); },
     {"SetRenderState(7, 1)", "SetRenderState(14, 1)", "SetRenderState(23, 4)", "SetRenderState(52, 1)",
      "SetRenderState(57, 5)", "SetRenderState(58, 240)", "SetRenderState(59, 240)", "SetRenderState(56, 3)",
      "SetRenderState(53, 1)", "SetRenderState(54, 7)", "SetRenderState(55, 3)"}},
    {"Raster",
     [](C& c, F&) { c.SetRasterState(&kRasterWireframe); },
     {"SetRenderState(22, 2)", "SetRenderState(8, 2)"}},
    {"Draws",
     [](C& c, F&) {
         c.WriteDraw(4, 6, 2);
         // The indexed writer supplies the leading 4, 0, 0 itself and passes its own three
         // arguments on in order; WriteDraw passes on the type it was given.
         c.DrawIndexedTriangles(8, 12, 4);
     },
     {"DrawPrimitive(4, 6, 2)", "DrawIndexedPrimitive(4, 0, 0, 8, 12, 4)"}},
    {"BackBufferTargets",
     [](C& c, F&) {
         c.WriteSelectRenderTargets(kBackBufferOnly);
         c.WriteApplyRenderTargets();
     },
     {"SetRenderTarget(0, backbuffer)", "SetRenderTarget(1, null)", "SetRenderTarget(2, null)",
      "SetRenderTarget(3, null)"}},
    {"SelectedTargetsBindOnlyWhenApplied",
     [](C& c, F&) {
         c.WriteSelectRenderTargets(kTwoTargets);
         c.WriteApplyRenderTargets();
     },
     {"SetRenderTarget(0, RT0SURF)", "SetRenderTarget(1, RT1SURF)", "SetRenderTarget(2, null)",
      "SetRenderTarget(3, null)"}},
    {"OneSlot",
     [](C& c, F&) {
         // The target comes first and the slot second: target 1 goes to slot 2, and -1 empties
         // slot 3.
         c.WriteSetRenderTarget(1, 2);
         c.WriteSetRenderTarget(-1, 3);
     },
     {"SetRenderTarget(2, RT1SURF)", "SetRenderTarget(3, null)"}},
    {"ResolveCopiesOnlyTargetsWithTheirOwnSurface",
     [](C& c, F&) {
         c.WriteSelectRenderTargets(kTwoTargets);
         c.WriteApplyRenderTargets();
         // Target 0 draws straight into its texture and needs no copy. Target 1 is stretched from
         // its own surface into level 0 of its texture. That level surface gets its name at run
         // time, hence the '*', and it is released after the copy.
         c.WriteResolveRenderTargets(0);
     },
     {"SetRenderTarget(0, RT0SURF)", "SetRenderTarget(1, RT1SURF)", "SetRenderTarget(2, null)",
      "SetRenderTarget(3, null)", "GetSurfaceLevel(RT1TEX, 0)", "StretchRect(RT1SURF, *", "Destroyed(*"}},
};

TEST_P(ExecuteTable, MapsRecordsToDeviceCalls) {
    GetParam().write(m_context, *this);
    const std::vector<std::string> calls = Run();
    const std::vector<std::string>& expected = GetParam().expected;
    // A fatal check, because the loop below indexes both lists with one counter. The message
    // prints all calls, which shows what was added or missing.
    ASSERT_EQ(calls.size(), expected.size()) << ::testing::PrintToString(calls);
    for (size_t i = 0; i < calls.size(); ++i) {
        const std::string& e = expected[i];
        // The empty check protects back(). Searching backwards from position 0 can match only at
        // the start, so a result of 0 means that the call begins with the text before the '*'.
        if (!e.empty() && e.back() == '*')
            EXPECT_EQ(calls[i].rfind(e.substr(0, e.size() - 1), 0), 0u) << calls[i];
        else
            EXPECT_EQ(calls[i], e);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, ExecuteTable, ::testing::ValuesIn(kExecuteCases),
                         [](const ::testing::TestParamInfo<ExecuteCase>& info) { return info.param.name; });

// Execution is bounded by the cursor and not by an end marker; the bytes behind it are still the
// fill pattern from SetUp.
TEST_F(ExecuteTest, AnEmptyContextExecutesNothing) {
    EXPECT_EQ(Run(), std::vector<std::string>{});
    EXPECT_EQ(m_executed, 0u);
}

TEST_F(ExecuteTest, InstancedStreamsBuildThePairDeclarationOnce) {
    qzGpuResources::SetTexturedQuad(&m_geometry);
    m_context.SetInstancedStreams(&m_instances, 3, 2);
    m_context.WriteResetStreams();
    m_context.SetInstancedStreams(&m_instances, 3, 2);
    // Cleared before Run on purpose: stream 0 still gets the geometry buffer below, so the quad is
    // taken when the record is written, not when it is executed.
    qzGpuResources::SetTexturedQuad(nullptr);
    const std::vector<std::string> calls = Run();
    // One declaration created, five calls for the first bind, five for the stream reset and four
    // for the second bind.
    ASSERT_EQ(calls.size(), 15u) << ::testing::PrintToString(calls);
    // Format 5 has two elements and format 18 six.
    EXPECT_EQ(calls[0].rfind("CreateVertexDeclaration(8 elements) -> ", 0), 0u);
    const std::string pair = render_test::MadeBy(calls[0]);
    // The offset 168 is first instance 2 times the stride of 84. The low part of 0x40000003 is the
    // instance count 3, set on the geometry stream; the instance stream advances by 1.
    const std::vector<std::string> streams = {
        "SetVertexDeclaration(" + pair + ")", "SetStreamSource(0, GEO, 0, 20)",
        "SetStreamSource(1, INST, 168, 84)", "SetStreamSourceFreq(0, 0x40000003)",
        "SetStreamSourceFreq(1, 0x80000001)"};
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 1, calls.begin() + 6), streams);
    // After code 11 the pair is reused and, being current already, not set again.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 11, calls.end()),
              std::vector<std::string>(streams.begin() + 1, streams.end()));
}

TEST_F(ExecuteTest, BrightnessCallbacksWindowAndMarkerActOnTheRenderThreadSide) {
    // Static because the lambdas become plain function pointers and so cannot capture locals.
    // Statics outlive the test, so the counter is set back for repeated runs.
    static int s_calls;
    static void* s_args[2];
    s_calls = 0;
    int a = 1, b = 2;
    m_context.WriteBrightness(0.75f);
    m_context.WriteCallback([](void* arg) { ++s_calls, s_args[0] = arg; }, &a);
    // Overwrites the first argument left by the previous callback. Finding &b there afterwards
    // proves that the callbacks ran in stream order.
    m_context.WriteCallback2([](void* x, void* y) { ++s_calls, s_args[0] = x, s_args[1] = y; }, &b, &a);
    m_context.WriteDebugMarker("NewGUIStuffTextDraw");
    m_context.WriteSetWindow(reinterpret_cast<SDL_Window*>(&a));
    EXPECT_EQ(Run(), std::vector<std::string>{});
    // All five records were executed although the device log is empty: their effects show in the
    // callbacks, in the context and in the fields of the render device.
    EXPECT_EQ(m_executed, 5u);
    EXPECT_EQ(m_rd.device.brightness, 0.75f);
    EXPECT_EQ(s_calls, 2);
    EXPECT_EQ(s_args[0], &b);
    EXPECT_EQ(s_args[1], &a);
    EXPECT_STREQ(m_context.marker, "NewGUIStuffTextDraw");
    m_rd.device.frameRateMode = 0;
    m_rd.device.Present();
    EXPECT_EQ(m_rd.Take(), std::vector<std::string>{"PresentEx(window, 0x0)"});
    // The marker belongs to one execution.
    m_context.Rewind();
    m_context.WriteSkip30();
    Run();
    EXPECT_EQ(m_context.marker, nullptr);
}

TEST_F(ExecuteTest, DynamicUploadCopiesTheFramesCpuCopy) {
    // The buffer frees its copies.
    m_geometry.cpuCopies[0] = new uint8_t[160];
    m_geometry.cpuCopies[1] = new uint8_t[160];
    std::memset(m_geometry.cpuCopies[0], 0x11, 160);
    std::memset(m_geometry.cpuCopies[1], 0x22, 160);
    m_geometry.flags = qzGpuBuffer::kFlag_Dynamic;
    // The frame index selects a copy and does not number it directly: this frame uses copy 1, so
    // the bytes filled with 0x22 must arrive and not those with 0x11.
    m_geometry.frameCopy[m_rd.device.renderFrameIndex] = 1;
    // Two vertices written at a stride of 20 make 40 bytes to copy, so byte 39 is the last that
    // changes.
    m_geometry.writtenCounts[1] = 2;
    m_context.WriteUploadDynamicBuffer(&m_geometry);
    EXPECT_EQ(Run(), (std::vector<std::string>{"Lock(GEO, 0, 0, 0x2000)", "Unlock(GEO)"}));
    void* data = nullptr;
    ASSERT_EQ(m_geometry.deviceBuffer->Lock(0, 0, &data, 0), Result::kOk);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    EXPECT_EQ(bytes[0], 0x22);
    EXPECT_EQ(bytes[39], 0x22);
    EXPECT_EQ(bytes[40], 0x00); // two vertices of 20 bytes only
    m_geometry.deviceBuffer->Unlock();
}

TEST_F(ExecuteTest, UnknownCodeStopsExecutionWithALogLine) {
    LogCapture log;
    m_context.WriteDraw(4, 0, 1);
    // Without a known size there is no way to find the next record, so execution ends here. The
    // draw behind it is not reached, and the unknown record is not counted.
    m_context.Append<qzCmdBare>(39);
    m_context.WriteDraw(4, 3, 1);
    EXPECT_EQ(Run(), std::vector<std::string>{"DrawPrimitive(4, 0, 1)"});
    EXPECT_EQ(m_executed, 1u);
    EXPECT_TRUE(log.Contains("code 39"));
}

TEST_F(ExecuteTest, TextureThatBecomesReadyOnTheFirstAttemptDoesNotJump) {
    m_rd.device.Publish();
    qzTexture pending;
    ASSERT_EQ(m_rd.fake->CreateTexture(4, 4, 1, 0, Format::kA8R8G8B8, Pool::kDefault, &pending.deviceTexture),
              Result::kOk);
    m_rd.Alias("DEV");
    ASSERT_EQ(
        m_rd.fake->CreateTexture(4, 4, 1, 0, Format::kA8R8G8B8, Pool::kSystemMem, &pending.stagingTexture),
        Result::kOk);
    m_rd.Alias("STAGE");
    // The jump target is not known until the guarded records have been written, so it is filled in
    // afterwards from the cursor.
    qzCmdSkipIfTextureNotReady* skip = m_context.WriteSkipIfTextureNotReady(&pending);
    m_context.WriteDraw(4, 0, 1);
    skip->target = m_context.Cursor();
    // The skip record itself finishes the upload: it unlocks the staging texture, copies it to the
    // device texture and releases it. The texture is then ready, so the guarded draw runs in the
    // same pass.
    EXPECT_EQ(Run(), (std::vector<std::string>{"UnlockRect(STAGE, 0)", "UpdateTexture(STAGE, DEV)",
                                               "Destroyed(STAGE)", "DrawPrimitive(4, 0, 1)"}));
    EXPECT_TRUE(pending.IsReady());
    pending.ReleaseTextures();
    m_rd.device.Unpublish();
}

TEST_F(ExecuteTest, SkipsJumpOverTheirRecordsWhileNotReady) {
    m_rd.device.Publish();
    qzTexture decoding;
    // While decoding is pending there is nothing to upload, so the attempt fails and the jump is
    // taken.
    decoding.decodePending = 1;
    qzAnimPage page;
    qzCmdSkipIfTextureNotReady* skipTexture = m_context.WriteSkipIfTextureNotReady(&decoding);
    m_context.WriteDraw(4, 0, 1);
    skipTexture->target = m_context.Cursor();
    qzCmdSkipIfNotLoaded* skipPage = m_context.WriteSkipIfNotLoaded(&page);
    m_context.WriteDraw(4, 3, 1);
    skipPage->target = m_context.Cursor();
    m_context.WriteDraw(4, 6, 1);
    EXPECT_EQ(Run(), std::vector<std::string>{"DrawPrimitive(4, 6, 1)"});
    // The two skip records and the last draw. The first jump lands on the second skip record,
    // which is then executed as usual.
    EXPECT_EQ(m_executed, 3u);
    page.texturesCreated = 1;
    decoding.decodePending = 0;
    decoding.ready = 1;
    // The records hold pointers to the texture and the page, so readiness is read anew on each run
    // and the unchanged stream now draws all three.
    EXPECT_EQ(Run(), (std::vector<std::string>{"DrawPrimitive(4, 0, 1)", "DrawPrimitive(4, 3, 1)",
                                               "DrawPrimitive(4, 6, 1)"}));
    m_rd.device.Unpublish();
}

TEST_F(ExecuteTest, AJumpThatIsNotToALaterRecordStopsExecution) {
    qzAnimPage page;
    struct Case {
        const char* name;
        std::function<const uint8_t*(const uint8_t* skip, const uint8_t* draw)> target;
    };
    // A jump to the skip record itself would repeat forever, and one into the middle of a record
    // would read its fields as a code. The page is not loaded, so each case really attempts its
    // jump.
    const Case cases[] = {
        {"backwards", [](const uint8_t* skip, const uint8_t*) { return skip; }},
        {"into a record", [](const uint8_t*, const uint8_t* draw) { return draw + 4; }},
        {"past the end", [](const uint8_t*, const uint8_t* draw) { return draw + 64; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew in each pass, so a message from an earlier case cannot satisfy the check
        // for this one.
        LogCapture log;
        m_context.Rewind();
        m_context.WriteDraw(4, 0, 1);
        qzCmdSkipIfNotLoaded* skip = m_context.WriteSkipIfNotLoaded(&page);
        // The cursor after the skip record is the start of the next draw, the base from which the
        // bad targets are computed.
        const uint8_t* draw = m_context.Cursor();
        m_context.WriteDraw(4, 3, 1);
        m_context.WriteDraw(4, 6, 1);
        skip->target = c.target(reinterpret_cast<const uint8_t*>(skip), draw);
        // A refused jump does not fall through to the guarded draw, nor does it resume at the one
        // after it; just the draw ahead of the skip record has run.
        EXPECT_EQ(Run(), std::vector<std::string>{"DrawPrimitive(4, 0, 1)"});
        EXPECT_TRUE(log.Contains("not a later record"));
    }
}

} // namespace render_context_test
