// The shader table: the five permutation lookups, loading the shader pak into the 808 slots through the
// two shader caches (on the recording fake device), and the load's failures.
#include "engine/render/qzShaderTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/qzMessageQueue.h"
#include "engine/render/qzPixelShader.h"
#include "engine/render/qzShaderCache.h"
#include "engine/render/qzVertexShader.h"
#include "engine/resource/qzResourceManager.h"
#include "sys/gpu/FakeDevice.h"
#include "tests/support/LogCapture.h"
#include "tests/support/UnansweredReads.h"
#include "tools/qzPakWriter.h"
#include "tools/qzShaderPakWriter.h"

namespace {

using T = qzShaderTable;

// ---- lookups -------------------------------------------------------------------------------------

struct LookupCase {
    // Becomes the end of the test's name, so it must be unique in the list and made of letters,
    // digits and underscores.
    const char* name;
    // A call without arguments, so lookups that take 4, 5, 8 or 10 flags fit into one table.
    std::function<int32_t()> select;
    // The expected slot, or -1 for a combination of flags that has none.
    int32_t slot;
};

class LookupExamples : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupExamples, GiveTheirSlot) {
    EXPECT_EQ(GetParam().select(), GetParam().slot);
}

constexpr bool N = false, Y = true;

// The sprite slots add up: the format gives 0 to 3, page bounds add 4, lit adds 16, each light
// another 16 and the scene layer 96. All of them with format 4 make 96 + 16 + 64 + 4 + 3 = 183. A
// light needs lit and the lights before it, and at most one format may be set; anything else gives
// -1.
INSTANTIATE_TEST_SUITE_P(
    qzShaderTable, LookupExamples,
    ::testing::Values(
        LookupCase{"SpriteNoFlag", [] { return T::SelectSprite(N, N, N, N, N, N, N, N, N, N); }, 0},
        LookupCase{"SpriteFormat6", [] { return T::SelectSprite(N, N, N, N, N, N, N, N, N, Y); }, 1},
        LookupCase{"SpriteFormat5", [] { return T::SelectSprite(N, N, N, N, N, N, N, N, Y, N); }, 2},
        LookupCase{"SpriteFormat4", [] { return T::SelectSprite(N, N, N, N, N, N, N, Y, N, N); }, 3},
        LookupCase{"SpritePageBounds", [] { return T::SelectSprite(N, N, N, N, N, N, Y, N, N, N); }, 4},
        LookupCase{"SpriteLit", [] { return T::SelectSprite(N, Y, N, N, N, N, N, N, N, N); }, 16},
        LookupCase{"SpriteLitOneLight", [] { return T::SelectSprite(N, Y, Y, N, N, N, N, N, N, N); }, 32},
        LookupCase{"SpriteLitFourLights", [] { return T::SelectSprite(N, Y, Y, Y, Y, Y, N, N, N, N); }, 80},
        LookupCase{"SpriteSceneLayer", [] { return T::SelectSprite(Y, N, N, N, N, N, N, N, N, N); }, 96},
        LookupCase{"SpriteEveryFlagFormat4", [] { return T::SelectSprite(Y, Y, Y, Y, Y, Y, Y, Y, N, N); },
                   183},
        LookupCase{"SpriteSecondLightWithoutFirst",
                   [] { return T::SelectSprite(N, Y, N, Y, N, N, N, N, N, N); }, -1},
        LookupCase{"SpriteLightUnlit", [] { return T::SelectSprite(N, N, Y, N, N, N, N, N, N, N); }, -1},
        LookupCase{"SpriteTwoFormats", [] { return T::SelectSprite(N, N, N, N, N, N, N, Y, N, Y); }, -1},
        LookupCase{"ParticleANoFlag", [] { return T::SelectParticleA(N, N, N, N); }, 385},
        LookupCase{"ParticleAD", [] { return T::SelectParticleA(N, N, N, Y); }, 387},
        LookupCase{"ParticleAB", [] { return T::SelectParticleA(N, Y, N, N); }, 393},
        LookupCase{"ParticleAACD", [] { return T::SelectParticleA(Y, N, Y, Y); }, 400},
        LookupCase{"ParticleABlendAndAlone", [] { return T::SelectParticleA(Y, Y, N, N); }, -1},
        LookupCase{"ParticleBNoFlag", [] { return T::SelectParticleB(N, N, N, N, N); }, 684},
        LookupCase{"ParticleBE", [] { return T::SelectParticleB(N, N, N, N, Y); }, 686},
        LookupCase{"ParticleBBDE", [] { return T::SelectParticleB(N, Y, N, Y, Y); }, 706},
        LookupCase{"ParticleBA", [] { return T::SelectParticleB(Y, N, N, N, N); }, 708},
        LookupCase{"ParticleBABDE", [] { return T::SelectParticleB(Y, Y, N, Y, Y); }, 730},
        LookupCase{"ParticleBBlendAndAlone", [] { return T::SelectParticleB(N, Y, Y, N, N); }, -1},
        LookupCase{"MeshNoFlag", [] { return T::SelectMesh(N, N, N, N, N, N, N, N); }, 406},
        LookupCase{"MeshFlag8", [] { return T::SelectMesh(N, N, N, N, N, N, N, Y); }, 409},
        LookupCase{"MeshFlag7", [] { return T::SelectMesh(N, N, N, N, N, N, Y, N); }, 412},
        LookupCase{"MeshFlags7And8", [] { return T::SelectMesh(N, N, N, N, N, N, Y, Y); }, 415},
        LookupCase{"MeshOneLight", [] { return T::SelectMesh(N, N, Y, N, N, N, N, N); }, 430},
        LookupCase{"MeshFlag1", [] { return T::SelectMesh(Y, N, N, N, N, N, N, N); }, 538},
        LookupCase{"MeshEveryLightFlags128", [] { return T::SelectMesh(Y, Y, Y, Y, Y, Y, N, Y); }, 664},
        LookupCase{"MeshExtraVectorsWithFog", [] { return T::SelectMesh(N, Y, N, N, N, N, Y, N); }, -1},
        LookupCase{"MeshLightsOutOfOrder", [] { return T::SelectMesh(N, N, N, Y, N, N, N, N); }, -1}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

// Every valid combination of a lookup, in index order (the first flag highest): the slots, which must
// rise with the index, fill no slot twice and stay in the lookup's range.
void CheckRun(const char* lookup, uint32_t flagCount, const std::function<int32_t(uint32_t)>& select,
              size_t validCount, int32_t first, int32_t last) {
    // Names the lookup in each failure below, since every run goes through the same lines.
    SCOPED_TRACE(lookup);
    std::vector<int32_t> slots;
    // Tries all 2^flagCount combinations and keeps those with a slot, so index order is also the
    // order of the list.
    for (uint32_t index = 0; index < (1u << flagCount); ++index)
        if (int32_t slot = select(index); slot >= 0) slots.push_back(slot);
    // Fatal, because front() and back() below need a list that is not empty.
    ASSERT_EQ(slots.size(), validCount);
    // Strictly less, so a slot given twice fails here too. It also lets the range check look at
    // the two ends alone.
    for (size_t i = 1; i < slots.size(); ++i) EXPECT_LT(slots[i - 1], slots[i]) << i;
    EXPECT_GE(slots.front(), first);
    EXPECT_LE(slots.back(), last);
}

bool Bit(uint32_t index, int bit) {
    return (index >> bit) & 1;
}

TEST(qzShaderTable, EachLookupNumbersItsCombinationsInIndexOrderWithinItsRun) {
    // 96 of the 1024 combinations are valid: 2 for the scene layer, 6 for the light states (unlit,
    // or lit with 0 to 4 lights), 2 for page bounds and 4 for the format (none or one of three).
    // Index 512 sets only the first flag and gives slot 96.
    CheckRun(
        "sprite", 10,
        [](uint32_t i) {
            return T::SelectSprite(Bit(i, 9), Bit(i, 8), Bit(i, 7), Bit(i, 6), Bit(i, 5), Bit(i, 4),
                                   Bit(i, 3), Bit(i, 2), Bit(i, 1), Bit(i, 0));
        },
        96, 0, 191);
    // The first two flags exclude each other, which leaves 3 of their 4 combinations, times 4 for
    // the other two: 12.
    CheckRun(
        "particle A", 4,
        [](uint32_t i) { return T::SelectParticleA(Bit(i, 3), Bit(i, 2), Bit(i, 1), Bit(i, 0)); }, 12, 385,
        400);
    // 60 is 2 for the first flag, 5 for zero to four lights in order, 3 for the second and seventh
    // flags, which exclude each other, and 2 for the last.
    CheckRun(
        "mesh", 8,
        [](uint32_t i) {
            return T::SelectMesh(Bit(i, 7), Bit(i, 6), Bit(i, 5), Bit(i, 4), Bit(i, 3), Bit(i, 2), Bit(i, 1),
                                 Bit(i, 0));
        },
        60, 406, 664);
    // The second and third flags exclude each other, so 2 * 3 * 4 = 24 combinations remain. The
    // slots go up in twos: flag five adds 2, four adds 4, three adds 8, two adds 16 and one adds
    // 24, so all but the third give 684 + 24 + 16 + 4 + 2 = 730.
    CheckRun(
        "particle B", 5,
        [](uint32_t i) { return T::SelectParticleB(Bit(i, 4), Bit(i, 3), Bit(i, 2), Bit(i, 1), Bit(i, 0)); },
        24, 684, 730);
    // Here every combination is valid and the index is simply added to the base, so the run fills
    // 740 to 803 without a gap.
    for (uint32_t i = 0; i < 64; ++i)
        EXPECT_EQ(T::SelectPost(Bit(i, 5), Bit(i, 4), Bit(i, 3), Bit(i, 2), Bit(i, 1), Bit(i, 0)),
                  740 + int32_t(i));
    // From 684 to 730 there are 24 even slots, as many as there are valid combinations, so each
    // must be reached by exactly one of them.
    for (int32_t slot = 684; slot <= 730; slot += 2) {
        bool found = false;
        for (uint32_t i = 0; i < 32 && !found; ++i)
            found = T::SelectParticleB(Bit(i, 4), Bit(i, 3), Bit(i, 2), Bit(i, 1), Bit(i, 0)) == slot;
        EXPECT_TRUE(found) << "even slot " << slot << " unused";
    }
}

TEST(qzShaderTable, PairsHaveFixedAddressesAndNoneHasNoPair) {
    // The lookups answer -1 for an invalid combination, and Pair turns that into null just as it
    // does for the first index past the end.
    EXPECT_EQ(T::Pair(-1), nullptr);
    EXPECT_EQ(T::Pair(808), nullptr);
    ASSERT_NE(T::Pair(0), nullptr);
    // The pairs lie in one contiguous array, and their addresses exist before anything is loaded.
    EXPECT_EQ(T::Pair(807), T::Pair(0) + 807);
}

// ---- loading -------------------------------------------------------------------------------------

// A pak with the files and the list bytes as they are given.
std::vector<uint8_t> PakOf(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
    qzPakWriter pak;
    for (const auto& [name, bytes] : files) pak.Add(name, bytes);
    return pak.Write();
}

// Gives each test a fake device and a resource manager of its own, while the shader table and the
// caches are static and carry over. TearDown therefore empties them and checks that no shader
// object or device object is left.
class ShaderTableLoad : public ::testing::Test {
protected:
    void SetUp() override {
        device = new sys::gpu::FakeDevice(false, sys::gpu::PresentParams{});
        // Taken before any load, so TearDown can compare against the objects the device starts
        // with.
        objectsBefore = device->LiveObjects();
    }
    void TearDown() override {
        // The slots must drop their references first, or the counts below could not be zero. A
        // test may already have released the table itself; this second call then finds nothing to
        // do.
        T::ReleaseAll(device);
        for (qzResourceHandle* handle : held) resources.Release(handle);
        EXPECT_EQ(qzShaderCache::VertexShaderCount(), 0u);
        EXPECT_EQ(qzShaderCache::PixelShaderCount(), 0u);
        EXPECT_EQ(device->LiveObjects(), objectsBefore) << "a device shader outlived the table";
        device->Release();
    }
    // Makes the pak's bytes the loaded file "_qzshadersdx9.pak", as if the file reader had read it.
    void Mount(std::vector<uint8_t> bytes) {
        // The manager is given a pointer into these bytes, so they are kept for the whole test. If
        // paks grows, its vectors are moved and not copied, and a moved vector keeps its buffer,
        // so earlier pointers stay good.
        paks.push_back(std::move(bytes));
        held.push_back(resources.Acquire(T::kPakName, paks.back().data(), uint32_t(paks.back().size())));
    }

    qzResourceManager resources; // no reader: a file that no pak holds is missing at once
    sys::gpu::FakeDevice* device = nullptr;
    size_t objectsBefore = 0;
    std::vector<std::vector<uint8_t>> paks;
    std::vector<qzResourceHandle*> held;
};

TEST_F(ShaderTableLoad, TheStandardPakFillsEverySlotAndSharesEachShaderOnce) {
    qzShaderPakWriter writer;
    std::string error;
    ASSERT_TRUE(writer.AddStandardShaders(QZ_SHADER_SOURCES, &error)) << error;
    Mount(writer.Write());
    LogCapture log;
    ASSERT_TRUE(T::Load(&resources, device));
    EXPECT_TRUE(T::IsLoaded());
    // A clean load writes no log line; the first one is printed if there is any.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();

    std::set<std::string> vertexNames, pixelNames;
    // Every slot must hold both shaders, each with a device shader behind it, under the names the
    // writer put into the list. The sets gather the distinct names for the counts that follow.
    for (uint32_t slot = 0; slot < T::kSlotCount; ++slot) {
        const qzShaderPair* pair = T::Pair(int32_t(slot));
        ASSERT_NE(pair->vertexShader, nullptr) << slot;
        ASSERT_NE(pair->pixelShader, nullptr) << slot;
        EXPECT_NE(pair->vertexShader->deviceShader, nullptr) << slot;
        EXPECT_NE(pair->pixelShader->deviceShader, nullptr) << slot;
        EXPECT_EQ(pair->vertexShader->name, writer.Slot(slot).first);
        EXPECT_EQ(pair->pixelShader->name, writer.Slot(slot).second);
        vertexNames.insert(pair->vertexShader->name);
        pixelNames.insert(pair->pixelShader->name);
    }
    // One object and one device shader per name.
    EXPECT_EQ(qzShaderCache::VertexShaderCount(), vertexNames.size());
    EXPECT_EQ(qzShaderCache::PixelShaderCount(), pixelNames.size());
    // As many create calls as distinct names: a name used by many slots is handed to the device
    // once.
    EXPECT_EQ(device->CountCalls("CreateVertexShader"), vertexNames.size());
    EXPECT_EQ(device->CountCalls("CreatePixelShader"), pixelNames.size());
    // The pak holds no shader that no slot uses, since the names found in the slots add up to the
    // writer's whole count.
    EXPECT_EQ(vertexNames.size() + pixelNames.size(), writer.ShaderCount());
    // The lookups lead to the programs of their flags.
    EXPECT_EQ(T::Pair(T::SelectSprite(N, Y, Y, Y, N, N, Y, N, N, Y))->vertexShader->name,
              "_qzshadersdx9:sprite_lit_l2_pb.vso");
    // The lights appear in the vertex shader's name only and the format in the pixel shader's
    // only, so slots that differ in just one of these share the other shader.
    EXPECT_EQ(T::Pair(T::SelectSprite(N, Y, Y, Y, N, N, Y, N, N, Y))->pixelShader->name,
              "_qzshadersdx9:sprite_f6_pb.pso");
    EXPECT_EQ(T::Pair(T::SelectMesh(Y, N, Y, N, N, N, Y, N))->vertexShader->name,
              "_qzshadersdx9:mesh_skin_l1_fog.vso");
    EXPECT_EQ(T::Pair(T::SelectPost(Y, N, Y, N, N, N))->pixelShader->name, "_qzshadersdx9:post_dof_aa.pso");
    EXPECT_EQ(T::Pair(T::kSlot_FinalBlitBrightness)->pixelShader->name, "_qzshadersdx9:blit_brightness.pso");
    EXPECT_EQ(T::Pair(T::SelectParticleB(Y, N, Y, N, N))->vertexShader->name,
              "_qzshadersdx9:particle_pass1.vso");
    EXPECT_EQ(T::Pair(T::SelectParticleB(Y, N, Y, N, N))->pixelShader->name,
              "_qzshadersdx9:particle_alone.pso");
    EXPECT_EQ(T::Pair(T::SelectParticleA(Y, N, N, N))->pixelShader->name, "_qzshadersdx9:ribbon_blend.pso");
    EXPECT_EQ(T::Pair(405)->pixelShader->name, "_qzshadersdx9:plain.pso");

    T::ReleaseAll(device);
    EXPECT_FALSE(T::IsLoaded());
    // The pair keeps its address after the release, but its shaders are null again.
    EXPECT_EQ(T::Pair(739)->vertexShader, nullptr);
    EXPECT_EQ(qzShaderCache::VertexShaderCount(), 0u);
}

TEST_F(ShaderTableLoad, ASharedShaderIsDestroyedAfterItsLastSlotLetsGo) {
    // No pak is mounted here, and still the cache gives an object for the name. Sharing goes by
    // name alone: the second request returns the same object with one more reference.
    qzVertexShader* first = qzShaderCache::GetVertexShader(device, &resources, "_qzshadersdx9:none.vso");
    qzVertexShader* second = qzShaderCache::GetVertexShader(device, &resources, "_qzshadersdx9:none.vso");
    qzVertexShader* other = qzShaderCache::GetVertexShader(device, &resources, "_qzshadersdx9:other.vso");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    EXPECT_EQ(first->refCount, 2);
    EXPECT_EQ(qzShaderCache::VertexShaderCount(), 2u);
    qzShaderCache::ReleaseVertexShader(device, first);
    // The first release only lowers the count from 2 to 1, so the entry stays beside the other
    // shader.
    EXPECT_EQ(qzShaderCache::VertexShaderCount(), 2u);
    // Throws away the calls recorded so far, so the next list starts with what the last release
    // does.
    device->TakeCalls();
    qzShaderCache::ReleaseVertexShader(device, second);
    EXPECT_EQ(qzShaderCache::VertexShaderCount(), 1u);
    // Destroying unbinds vertex shaders from the device first.
    const std::vector<std::string> calls = device->TakeCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "SetVertexShader(null)");
    qzShaderCache::ReleaseVertexShader(device, other);
    EXPECT_EQ(qzShaderCache::VertexShaderCount(), 0u);
    EXPECT_EQ(qzShaderCache::GetPixelShader(device, &resources, ""), nullptr);
}

// The list as raw bytes: each name its length byte (the zero counted), its characters and the zero.
std::vector<uint8_t> ListOf(const std::vector<std::string>& names) {
    std::vector<uint8_t> bytes;
    for (const std::string& name : names) {
        // The length goes into one byte with the zero counted, so a name can have at most 254
        // characters. "_qzshadersdx9:v" has 15: its length byte is 16 and the entry takes 17
        // bytes.
        bytes.push_back(uint8_t(name.size() + 1));
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
    }
    return bytes;
}

TEST_F(ShaderTableLoad, NamesOfAnyLengthFollowEachOtherAndSlotsShareTheirShaders) {
    std::vector<std::string> names;
    for (uint32_t slot = 0; slot < T::kSlotCount; ++slot) {
        // One short name among long ones: the reader has to step by each entry's own length, as a
        // fixed step would lose its place after slot 1. Each slot adds two names, the vertex
        // shader's first.
        names.push_back(slot == 1 ? "_qzshadersdx9:v" : "_qzshadersdx9:vertex_of_a_long_name.vso");
        names.push_back(slot % 2 ? "_qzshadersdx9:odd.pso" : "_qzshadersdx9:even.pso");
    }
    // Any bytes will do as shader code, since the fake device only records that a shader was made.
    const std::vector<uint8_t> code = {1, 2, 3, 4};
    Mount(PakOf({{"_qzshadersdx9:v", code},
                 {"_qzshadersdx9:vertex_of_a_long_name.vso", code},
                 {"_qzshadersdx9:odd.pso", code},
                 {"_qzshadersdx9:even.pso", code},
                 {T::kListName, ListOf(names)}}));
    ASSERT_TRUE(T::Load(&resources, device));
    EXPECT_EQ(T::Pair(0)->vertexShader->name, "_qzshadersdx9:vertex_of_a_long_name.vso");
    EXPECT_EQ(T::Pair(1)->vertexShader->name, "_qzshadersdx9:v");
    EXPECT_EQ(T::Pair(2)->vertexShader, T::Pair(807)->vertexShader);
    EXPECT_EQ(T::Pair(1)->pixelShader->name, "_qzshadersdx9:odd.pso");
    EXPECT_EQ(T::Pair(806)->pixelShader->name, "_qzshadersdx9:even.pso");
    // All 808 slots except slot 1 use the long name, one reference each.
    EXPECT_EQ(T::Pair(2)->vertexShader->refCount, 807);
    EXPECT_EQ(qzShaderCache::PixelShaderCount(), 2u);

    // Loading again keeps the shaders (one reference each slot) and rebinds nothing new.
    const size_t created = device->CountCalls("CreateVertexShader");
    ASSERT_TRUE(T::Load(&resources, device));
    // No further create call, so the shared shaders were not destroyed and made again on the way.
    // The reference count must also come out the same, or every reload would leave references
    // behind that no release takes back.
    EXPECT_EQ(device->CountCalls("CreateVertexShader"), created);
    EXPECT_EQ(T::Pair(2)->vertexShader->refCount, 807);
}

struct BrokenPak {
    const char* name;
    std::function<std::vector<uint8_t>()> pak; // empty: no pak at all
    // Text that the log must contain after the failed load.
    const char* logged;
};

// Adds a parameter to the loading fixture, so the failure cases use the same set-up and the same
// leak checks in TearDown.
class LoadFailures : public ShaderTableLoad, public ::testing::WithParamInterface<BrokenPak> {};

// The same name for every entry: these lists are broken in their layout, and the load has to fail
// there, so the names themselves do not matter. A complete list needs 2 * 808 = 1616 of them.
std::vector<std::string> FullNames(size_t count) {
    return std::vector<std::string>(count, "_qzshadersdx9:plain.vso");
}

TEST_P(LoadFailures, FailWithALogLineAndLeaveTheSlotsAsTheyWere) {
    qzShaderPakWriter good;
    ASSERT_TRUE(good.AddPlainShaders());
    // Stored in the fixture so that the bytes outlive the handle taken on them below.
    paks.push_back(good.Write());
    // A first good load, so the slots hold something that must survive the failed one.
    held.push_back(resources.Acquire(T::kPakName, paks.back().data(), uint32_t(paks.back().size())));
    ASSERT_TRUE(T::Load(&resources, device));
    // Gives up the good pak, so the next load has to find the broken one under the same name, or
    // nothing at all in the case without a pak.
    resources.Release(held.back());
    held.pop_back();
    // A copy of the pair. A pointer would follow the slot, whose address is fixed, and the
    // comparison would then hold whatever the load did.
    const qzShaderPair before = *T::Pair(100);

    const std::vector<uint8_t> bytes = GetParam().pak();
    // Without bytes nothing is mounted, and the load runs into a missing file.
    if (!bytes.empty()) Mount(bytes);
    LogCapture log;
    EXPECT_FALSE(T::Load(&resources, device));
    EXPECT_TRUE(log.Contains(GetParam().logged)) << (log.Lines().empty() ? "" : log.Lines().back());
    // The old shaders must still be in place, so a failed load may not clear or partly refill the
    // slots.
    EXPECT_EQ(T::Pair(100)->vertexShader, before.vertexShader);
    EXPECT_EQ(T::Pair(100)->pixelShader, before.pixelShader);
}

INSTANTIATE_TEST_SUITE_P(
    qzShaderTable, LoadFailures,
    ::testing::Values(BrokenPak{"NoPak", [] { return std::vector<uint8_t>(); }, "missing or empty"},
                      BrokenPak{"PakWithoutList",
                                [] {
                                    return PakOf({{"_qzshadersdx9:plain.vso", {1, 2, 3, 4}}});
                                },
                                "holds no _qzshadersdx9:initstrings.bin"},
                      BrokenPak{"EmptyList",
                                [] {
                                    return PakOf({{T::kListName, {}}});
                                },
                                "short or broken at slot 0"},
                      BrokenPak{"ListOneNameShort",
                                [] {
                                    // With 1615 names the last slot gets its vertex shader name
                                    // but no pixel shader name, so the error names slot 807.
                                    return PakOf({{T::kListName, ListOf(FullNames(2 * 808 - 1))}});
                                },
                                "short or broken at slot 807"},
                      BrokenPak{"LastNameCutShort",
                                [] {
                                    std::vector<uint8_t> list = ListOf(FullNames(2 * 808));
                                    // The last length byte now promises one byte more than the
                                    // list holds.
                                    list.pop_back();
                                    return PakOf({{T::kListName, list}});
                                },
                                "short or broken at slot 807"},
                      BrokenPak{"NameWithoutItsZero",
                                [] {
                                    std::vector<uint8_t> list = ListOf(FullNames(2 * 808));
                                    // The length byte counts the zero, so it is also the index of
                                    // that zero: 23 characters give list[0] = 24, and the zero
                                    // stands at index 24.
                                    list[list[0]] = 'x'; // the first name's terminating zero
                                    return PakOf({{T::kListName, list}});
                                },
                                "short or broken at slot 0"},
                      BrokenPak{"ZeroLengthByte",
                                [] {
                                    std::vector<uint8_t> list = ListOf(FullNames(2 * 808));
                                    // A length of 0 has no room even for the terminating zero, so
                                    // it is an error and not an empty name.
                                    list[0] = 0;
                                    return PakOf({{T::kListName, list}});
                                },
                                "short or broken at slot 0"}),
    [](const ::testing::TestParamInfo<BrokenPak>& info) { return std::string(info.param.name); });

TEST_F(ShaderTableLoad, AShaderMissingFromThePakIsLoggedAndDrawsNothing) {
    qzShaderPakWriter writer;
    ASSERT_TRUE(writer.AddPlainShaders());
    // Only the vertex shader of slot 5 is missing; the pixel shader beside it and all other slots
    // are complete.
    writer.SetSlot(5, "_qzshadersdx9:absent.vso", "_qzshadersdx9:plain.pso");
    Mount(writer.Write());
    LogCapture log;
    // One missing shader does not fail the load. The slot gets a shader object whose device shader
    // is null, and the log names the missing file.
    ASSERT_TRUE(T::Load(&resources, device));
    EXPECT_TRUE(log.Contains("vertex shader _qzshadersdx9:absent.vso is not in the loaded data"));
    ASSERT_NE(T::Pair(5)->vertexShader, nullptr);
    EXPECT_EQ(T::Pair(5)->vertexShader->deviceShader, nullptr);
    // The neighbouring slot shows that the gap stays confined to slot 5.
    EXPECT_NE(T::Pair(6)->vertexShader->deviceShader, nullptr);
}

TEST_F(ShaderTableLoad, AWaitForAPakThatNeverArrivesEndsWhenCancelled) {
    qzMessageQueue unread; // a reader that never answers
    // Unlike the fixture's manager this one has a reader queue, so the file counts as on its way
    // and not as missing, and Load starts to wait.
    qzResourceManager stalled(&unread);
    // Already set before the call, so the wait ends without a second thread or a delay.
    const std::atomic<bool> cancel{true};
    LogCapture log;
    EXPECT_FALSE(T::Load(&stalled, device, &cancel));
    EXPECT_TRUE(log.Contains("stopped while waiting for _qzshadersdx9.pak"));
    EndUnansweredReads(unread, stalled);
}

TEST_F(ShaderTableLoad, NoResourceManagerFails) {
    LogCapture log;
    // A null manager must be refused with a log line and a false result before anything is read
    // through it.
    EXPECT_FALSE(T::Load(nullptr, device));
    EXPECT_TRUE(log.Contains("no resource manager"));
}

} // namespace
