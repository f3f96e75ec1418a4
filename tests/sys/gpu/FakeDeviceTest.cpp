/*
 * Exercises the fake graphics device, which writes its calls down as text and keeps textures and
 * surfaces in ordinary memory, so that call order, reference counts and pixel contents can be
 * checked without a GPU. The fixture installs a control block that the fake drivers consult, and
 * its Open takes the path from driver to device. Tests steer results through that block or through
 * the fake device it points to, make calls on the device interface, then compare the recorded
 * lines or the locked memory. References are counted by hand: a test releases what it created and
 * the device last, because the control block's device pointer goes null once the device is gone.
 */
#include "sys/gpu/FakeDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace sys::gpu;

class FakeDeviceTest : public ::testing::Test {
protected:
    // The drivers get the address of the member, not a copy, so a test can change m_control after
    // SetUp and the next driver call sees it. TearDown takes the address back before the fixture,
    // and the block with it, is destroyed.
    void SetUp() override { InstallFakeDrivers(&m_control); }
    void TearDown() override { InstallFakeDrivers(nullptr); }

    // The engine's way in: the extended driver when there is one, else the plain one.
    Result Open(Device** device) {
        // A null return means that this kind of driver is missing, which is a different case from
        // a driver that exists but fails to create a device. Only the second case reaches the
        // retry further down.
        Driver* driver = CreateDriverEx();
        if (!driver) driver = CreateDriver();
        if (!driver) return Result::kNotAvailable;
        PresentParams params;
        // These sizes come back in the recorded line as "CreateDevice(ex, 8, 4, ...)", and the
        // picture tests count on a back buffer 8 pixels wide and 4 high.
        params.backBufferWidth = 8;
        params.backBufferHeight = 4;
        Result r =
            driver->CreateDevice(params, create::kHardwareVertexProcessing | create::kMultithreaded, device);
        // Only a failure of the extended driver earns a second try; a failure of the plain one is
        // the final result. The extended driver is released first because its pointer is about to
        // be overwritten.
        if (Failed(r) && driver->IsExtended()) {
            driver->Release();
            driver = CreateDriver();
            r = driver->CreateDevice(params, create::kHardwareVertexProcessing | create::kMultithreaded,
                                     device);
        }
        // The caller receives only the device, so a device has to stay usable after this reference
        // to its driver is dropped.
        driver->Release();
        return r;
    }

    FakeControl m_control;
};

// Makes one call of each kind a small frame needs and compares the whole record, so an extra,
// lacking or reordered line fails the test as much as a wrong argument does.
TEST_F(FakeDeviceTest, RecordsCallsInOrderWithTheirArguments) {
    Device* device = nullptr;
    ASSERT_EQ(Open(&device), Result::kOk);
    FakeDevice* fake = m_control.lastDevice;
    ASSERT_EQ(fake, device);
    Texture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, Format::kDxt1, Pool::kDefault, &texture), Result::kOk);
    ASSERT_EQ(device->BeginScene(), Result::kOk);
    ASSERT_EQ(device->SetRenderState(RenderState::kAlphaBlendEnable, 1), Result::kOk);
    ASSERT_EQ(device->SetTexture(0, texture), Result::kOk);
    const float constant[4] = {0.5f, 1.0f, 0.0f, 2.0f};
    ASSERT_EQ(device->SetPixelShaderConstantF(2, constant, 1), Result::kOk);
    ASSERT_EQ(device->DrawIndexedPrimitive(PrimitiveType::kTriangleList, 0, 0, 6, 0, 2), Result::kOk);
    ASSERT_EQ(device->EndScene(), Result::kOk);
    ASSERT_EQ(device->Present(nullptr), Result::kOk);
    // Enumerators are recorded as their numbers: kDxt1 as 827611204, kAlphaBlendEnable as 27,
    // kTriangleList as 4. A new object is named in the line that creates it (tex1), and later
    // lines use that name. The constant's line puts the vector count before the values, so
    // register 2 with one vector reads "2, 1, 0.5 1 0 2". Creating the device is not in this list;
    // it goes to the control block's driverCalls.
    const std::vector<std::string> expected = {
        "CreateTexture(4, 4, 1, 0x0, 827611204, 0) -> tex1",
        "BeginScene()",
        "SetRenderState(27, 1)",
        "SetTexture(0, tex1)",
        "SetPixelShaderConstantF(2, 1, 0.5 1 0 2)",
        "DrawIndexedPrimitive(4, 0, 0, 6, 0, 2)",
        "EndScene()",
        "Present(null)",
    };
    // TakeCalls also empties the record, so the counts of "Destroyed" below start from zero.
    EXPECT_EQ(fake->TakeCalls(), expected);
    EXPECT_EQ(fake->RenderStateValue(RenderState::kAlphaBlendEnable), 1u);
    EXPECT_EQ(fake->BoundTexture(0), texture);

    // The device holds bound objects: the texture lives until it is unbound.
    texture->Release();
    // The test's own reference is gone here, but the one held by sampler 0 remains. Unbinding
    // drops that last reference, and only then is the "Destroyed" line written.
    EXPECT_EQ(fake->CountCalls("Destroyed"), 0u);
    ASSERT_EQ(device->SetTexture(0, nullptr), Result::kOk);
    EXPECT_EQ(fake->CountCalls("Destroyed"), 1u);
    EXPECT_EQ(fake->LiveObjects(), 1u); // the back buffer
    device->Release();
    // The control block's pointer is cleared when the device dies, so the local copy in fake must
    // not be used from here on.
    EXPECT_EQ(m_control.lastDevice, nullptr);
}

// Runs Open against four combinations of available drivers and creation results, checking both the
// device that comes out and the exact driver calls made on the way.
TEST_F(FakeDeviceTest, DeviceCreationFallsBackToThePlainDriver) {
    // exResult matters only when extendedAvailable is true, since otherwise no extended driver
    // exists to return it. The field extended says which kind of device should come out, and is
    // not looked at when expected is a failure.
    struct Case {
        bool extendedAvailable;
        Result exResult, plainResult;
        Result expected;
        bool extended;
        std::vector<std::string> driverCalls;
    };
    // The third row is the full detour: the extended driver exists, its CreateDevice fails, and
    // the plain driver then succeeds, which gives four recorded calls. The last row shows that a
    // plain failure is not retried. The final 0x44 in each CreateDevice line is the two creation
    // flags combined.
    const Case cases[] = {
        {true,
         Result::kOk,
         Result::kOk,
         Result::kOk,
         true,
         {"CreateDriverEx()", "CreateDevice(ex, 8, 4, 0x80000000, 0x44)"}},
        {false,
         Result::kOk,
         Result::kOk,
         Result::kOk,
         false,
         {"CreateDriverEx()", "CreateDriver()", "CreateDevice(plain, 8, 4, 0x80000000, 0x44)"}},
        {true,
         Result::kNotAvailable,
         Result::kOk,
         Result::kOk,
         false,
         {"CreateDriverEx()", "CreateDevice(ex, 8, 4, 0x80000000, 0x44)", "CreateDriver()",
          "CreateDevice(plain, 8, 4, 0x80000000, 0x44)"}},
        {false,
         Result::kOk,
         Result::kNotAvailable,
         Result::kNotAvailable,
         false,
         {"CreateDriverEx()", "CreateDriver()", "CreateDevice(plain, 8, 4, 0x80000000, 0x44)"}},
    };
    for (const Case& c : cases) {
        // Assigning a fresh block in place keeps the installed address valid while emptying
        // driverCalls and restoring the defaults. It has to come before the fields are set, or it
        // would wipe them.
        m_control = FakeControl{};
        m_control.extendedAvailable = c.extendedAvailable;
        m_control.createExResult = c.exResult;
        m_control.createResult = c.plainResult;
        Device* device = nullptr;
        EXPECT_EQ(Open(&device), c.expected);
        EXPECT_EQ(m_control.driverCalls, c.driverCalls);
        if (Succeeded(c.expected)) {
            ASSERT_NE(device, nullptr);
            EXPECT_EQ(device->IsExtended(), c.extended);
            // PresentEx can be called on both kinds of device, but a plain one answers it with
            // kInvalidCall.
            EXPECT_EQ(device->PresentEx(nullptr, 0), c.extended ? Result::kOk : Result::kInvalidCall);
            device->Release();
        } else {
            EXPECT_EQ(device, nullptr);
        }
    }
}

TEST_F(FakeDeviceTest, InjectedFailuresAndUnfinishedQueries) {
    Device* device = nullptr;
    ASSERT_EQ(Open(&device), Result::kOk);
    FakeDevice* fake = m_control.lastDevice;

    // Failures are injected by method name, and the call then returns the given result without
    // making an object.
    fake->FailCall("CreateVertexBuffer", Result::kOutOfMemory);
    VertexBuffer* buffer = reinterpret_cast<VertexBuffer*>(&m_control); // must be overwritten
    EXPECT_EQ(device->CreateVertexBuffer(96, usage::kWriteOnly, Pool::kDefault, &buffer),
              Result::kOutOfMemory);
    EXPECT_EQ(buffer, nullptr);
    // A failed call is still recorded, with "-> failed" where the new object's name would stand.
    EXPECT_EQ(fake->Calls().back(), "CreateVertexBuffer(96, 0x8, 0) -> failed");

    // The number is how many polls answer kNotReady before one succeeds: with 2, the first and
    // second GetData are not ready and the third returns kOk and sets done to 1.
    fake->SetQueryPolls(2);
    Query* query = nullptr;
    ASSERT_EQ(device->CreateQuery(QueryType::kEvent, &query), Result::kOk);
    ASSERT_EQ(query->Issue(issue::kEnd), Result::kOk);
    uint8_t done = 0;
    EXPECT_EQ(query->GetData(&done, 1, getdata::kFlush), Result::kNotReady);
    EXPECT_EQ(query->GetData(&done, 1, getdata::kFlush), Result::kNotReady);
    EXPECT_EQ(query->GetData(&done, 1, getdata::kFlush), Result::kOk);
    EXPECT_EQ(done, 1);

    // A negative count keeps the query unfinished for good. It is set before the query is issued
    // again, so the new issue runs under it; the ten polls stand for a GPU that does not answer.
    fake->SetQueryPolls(-1);
    ASSERT_EQ(query->Issue(issue::kEnd), Result::kOk);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(query->GetData(&done, 1, getdata::kFlush), Result::kNotReady);
    // Polls that are not ready are recorded too: three from the first issue and ten from the
    // second make 13.
    EXPECT_EQ(fake->CountCalls("GetData"), 13u);

    fake->FailCall("Present", Result::kDeviceLost);
    EXPECT_EQ(device->Present(nullptr), Result::kDeviceLost);
    // Lifts the injected failure, so the same Present call on the same device succeeds again.
    fake->ClearFailures();
    EXPECT_EQ(device->Present(nullptr), Result::kOk);
    query->Release();
    device->Release();
}

// A device made with recording off keeps no line of any kind, yet its injected failures hold and its
// objects work.
TEST_F(FakeDeviceTest, RecordingOffKeepsNoCallsButFailuresStillApply) {
    // Set before Open, so that the device is already created with recording off.
    m_control.recordCalls = false;
    Device* device = nullptr;
    ASSERT_EQ(Open(&device), Result::kOk);
    FakeDevice* fake = m_control.lastDevice;
    Texture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, Format::kA8R8G8B8, Pool::kSystemMem, &texture), Result::kOk);
    LockedRect locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), Result::kOk);
    EXPECT_NE(locked.bits, nullptr);
    ASSERT_EQ(texture->UnlockRect(0), Result::kOk);
    ASSERT_EQ(device->SetTexture(0, texture), Result::kOk);
    EXPECT_EQ(fake->BoundTexture(0), texture);
    ASSERT_EQ(device->SetRenderState(RenderState::kAlphaBlendEnable, 1), Result::kOk);
    EXPECT_EQ(fake->RenderStateValue(RenderState::kAlphaBlendEnable), 1u);
    fake->FailCall("Present", Result::kDeviceLost);
    EXPECT_EQ(device->Present(nullptr), Result::kDeviceLost);
    fake->FailCall("CreateVertexBuffer", Result::kOutOfMemory);
    VertexBuffer* buffer = nullptr;
    EXPECT_EQ(device->CreateVertexBuffer(96, usage::kWriteOnly, Pool::kDefault, &buffer),
              Result::kOutOfMemory);
    EXPECT_EQ(buffer, nullptr);
    // Unbinding first leaves the test with the last reference, so the Release below destroys the
    // texture. With recording on that would write a "Destroyed" line; here the record must still
    // be empty afterwards, in spite of the failed calls as well.
    ASSERT_EQ(device->SetTexture(0, nullptr), Result::kOk);
    texture->Release();
    EXPECT_TRUE(fake->Calls().empty());
    device->Release();
}

// Memory stands in for pictures: a clear fills the viewport of the first target, and the copies
// move the bytes.
TEST_F(FakeDeviceTest, KeepsPicturesAsMemory) {
    Device* device = nullptr;
    ASSERT_EQ(Open(&device), Result::kOk);
    ASSERT_EQ(device->Clear(0, nullptr, clear::kTarget, 0xFF000000u, 0.0f, 0), Result::kOk);
    // The viewport starts at x 2, y 1 and is 3 wide and 2 high, so the next clear may touch
    // columns 2 to 4 of rows 1 and 2 only. Those are the # marks in the expected string.
    ASSERT_EQ(device->SetViewport({2, 1, 3, 2, 0.0f, 1.0f}), Result::kOk);
    ASSERT_EQ(device->Clear(0, nullptr, clear::kTarget | clear::kZBuffer, 0xFF112233u, 1.0f, 0), Result::kOk);
    Surface* back = nullptr;
    Surface* copy = nullptr;
    ASSERT_EQ(device->GetBackBuffer(&back), Result::kOk);
    // The back buffer is read through a system-memory surface of the same size and format, which
    // is what GetRenderTargetData copies into.
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 4, Format::kA8R8G8B8, Pool::kSystemMem, &copy),
              Result::kOk);
    ASSERT_EQ(device->GetRenderTargetData(back, copy), Result::kOk);
    LockedRect locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, lock::kReadOnly), Result::kOk);
    std::string rows;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            uint32_t pixel;
            // Rows are stepped by the pitch the lock reports and not by 8 * 4, since the pitch may
            // include padding.
            std::memcpy(&pixel, static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * 4, 4);
            rows += pixel == 0xFF112233u ? '#' : '.';
        }
        rows += '/';
    }
    ASSERT_EQ(copy->UnlockRect(), Result::kOk);
    EXPECT_EQ(rows, "......../..###.../..###.../......../");

    Texture* staging = nullptr;
    Texture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, Format::kL8, Pool::kSystemMem, &staging), Result::kOk);
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, Format::kL8, Pool::kDefault, &texture), Result::kOk);
    ASSERT_EQ(staging->LockRect(0, &locked, nullptr, 0), Result::kOk);
    // With rows 2 bytes apart, byte 3 is the bottom-right texel (x 1, y 1). The check below finds
    // the same texel at pitch + 1 in the destination.
    static_cast<uint8_t*>(locked.bits)[3] = 0x7F;
    ASSERT_EQ(staging->UnlockRect(0), Result::kOk);
    ASSERT_EQ(device->UpdateTexture(staging, texture), Result::kOk);
    Surface* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), Result::kOk);
    ASSERT_EQ(level->LockRect(&locked, nullptr, lock::kReadOnly), Result::kOk);
    EXPECT_EQ(static_cast<uint8_t*>(locked.bits)[locked.pitch + 1], 0x7F);
    ASSERT_EQ(level->UnlockRect(), Result::kOk);
    // The level, the copy and the back buffer each hold a reference of the test's own. Once these
    // are dropped, the count of 1 is the back buffer that the device itself keeps.
    for (Object* o : std::initializer_list<Object*>{level, texture, staging, copy, back}) o->Release();
    EXPECT_EQ(m_control.lastDevice->LiveObjects(), 1u);
    device->Release();
}

// A texture's memory is made at its first use: read first it is zero; filled first by UpdateTexture it
// holds the source's rows and none of a pitched source's padding, the first time and the next.
TEST_F(FakeDeviceTest, TexturesReadZeroUntilWrittenAndTakeTheRowsTheyAreGiven) {
    Device* device = nullptr;
    ASSERT_EQ(Open(&device), Result::kOk);
    struct Case {
        uint32_t width, height, stagingAlignment;
    };
    // The alignment rounds the staging pitch up: width 3 aligned to 4 gives 4 bytes a row with one
    // of padding, and width 5 aligned to 8 gives three of padding. Alignment 1 adds none.
    const Case cases[] = {{3, 2, 1}, {3, 2, 4}, {4, 3, 1}, {5, 1, 8}};
    // Reads the full pitch of each row, not just the width, and adds 1000 to padding bytes. An
    // uploaded texture must have no padding, so a leaked 0xEE would show up as 1238, a value no
    // texel can have. A failed lock gives an empty vector, which matches none of the expected
    // ones.
    const auto levelBytes = [](Texture* texture, uint32_t width, uint32_t height) {
        LockedRect locked{};
        std::vector<int> bytes;
        if (texture->LockRect(0, &locked, nullptr, lock::kReadOnly) != Result::kOk) return bytes;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < uint32_t(locked.pitch); ++x)
                bytes.push_back(static_cast<uint8_t*>(locked.bits)[y * locked.pitch + x] +
                                (x < width ? 0 : 1000));
        texture->UnlockRect(0);
        return bytes;
    };
    for (const Case& c : cases) {
        // Has to be set before the staging texture is created, so that its rows get this pitch.
        m_control.lastDevice->SetStagingPitchAlignment(c.stagingAlignment);
        Texture* staging = nullptr;
        Texture* texture = nullptr;
        Texture* untouched = nullptr;
        ASSERT_EQ(device->CreateTexture(c.width, c.height, 1, 0, Format::kL8, Pool::kSystemMem, &staging),
                  Result::kOk);
        ASSERT_EQ(device->CreateTexture(c.width, c.height, 1, 0, Format::kL8, Pool::kDefault, &texture),
                  Result::kOk);
        ASSERT_EQ(device->CreateTexture(c.width, c.height, 1, 0, Format::kL8, Pool::kDefault, &untouched),
                  Result::kOk);
        EXPECT_EQ(levelBytes(untouched, c.width, c.height), std::vector<int>(c.width * c.height, 0));
        // The first pass uploads into a texture that has not been used yet, the second into one
        // that already holds rows; both must end with exactly the source's texels.
        for (int pass = 0; pass < 2; ++pass) {
            LockedRect locked{};
            ASSERT_EQ(staging->LockRect(0, &locked, nullptr, 0), Result::kOk);
            std::vector<int> expected;
            for (uint32_t y = 0; y < c.height; ++y)
                for (uint32_t x = 0; x < uint32_t(locked.pitch); ++x) {
                    // Texel values differ within a pass and between passes, and are never 0 or the
                    // padding's 0xEE. In the 4x3 case the largest is 1 + 100 + 2 * 16 + 3 = 136,
                    // so stale, unwritten and padding bytes can all be told from the right ones.
                    const uint8_t value = x < c.width ? uint8_t(1 + pass * 100 + y * 16 + x) : 0xEE;
                    static_cast<uint8_t*>(locked.bits)[y * locked.pitch + x] = value;
                    if (x < c.width) expected.push_back(value);
                }
            ASSERT_EQ(staging->UnlockRect(0), Result::kOk);
            ASSERT_EQ(device->UpdateTexture(staging, texture), Result::kOk);
            EXPECT_EQ(levelBytes(texture, c.width, c.height), expected)
                << c.width << "x" << c.height << " aligned " << c.stagingAlignment << " pass " << pass;
        }
        for (Texture* t : {staging, texture, untouched}) t->Release();
    }
    device->Release();
}

// An upload hands the destination the source's rows without a copy: each side then keeps its own
// rows, whichever of them is written (by a lock, through its surface or by a copy) or released after.
TEST_F(FakeDeviceTest, AnUploadedLevelKeepsItsRowsWhicheverSideIsWrittenOrReleasedAfter) {
    Device* device = nullptr;
    ASSERT_EQ(Open(&device), Result::kOk);
    constexpr uint32_t kWidth = 4, kHeight = 2, kBytes = kWidth * kHeight * 4;
    std::vector<uint8_t> rows(kBytes);
    // Gives 32 different bytes, from 1 up to 1 + 31 * 7 = 218 without wrapping, so a shifted or
    // swapped row cannot pass for the right one.
    for (uint32_t i = 0; i < kBytes; ++i) rows[i] = uint8_t(1 + i * 7);
    // Opaque blue as A8R8G8B8 lies in memory: blue, green, red, alpha.
    const std::vector<uint8_t> blue = [] {
        std::vector<uint8_t> bytes;
        for (uint32_t i = 0; i < kWidth * kHeight; ++i) bytes.insert(bytes.end(), {0xFF, 0x00, 0x00, 0xFF});
        return bytes;
    }();
    const std::vector<uint8_t> fives(kBytes, 0x55);
    const auto fill = [](LockedRect locked, const std::vector<uint8_t>& bytes) {
        for (uint32_t y = 0; y < kHeight; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, bytes.data() + y * kWidth * 4,
                        kWidth * 4);
    };
    // Collects the rows without padding, so the result compares directly with the tightly packed
    // vectors. A lock that fails gives an empty vector and so a mismatch.
    const auto read = [](Texture* texture) {
        LockedRect locked{};
        std::vector<uint8_t> bytes;
        if (texture->LockRect(0, &locked, nullptr, lock::kReadOnly) != Result::kOk) return bytes;
        for (uint32_t y = 0; y < kHeight; ++y) {
            const uint8_t* at = static_cast<const uint8_t*>(locked.bits) + y * locked.pitch;
            bytes.insert(bytes.end(), at, at + kWidth * 4);
        }
        texture->UnlockRect(0);
        return bytes;
    };
    // A failed ASSERT inside this lambda, or the two after it, returns from the lambda only. The
    // test then goes on to the comparisons that follow the step.
    const auto writeLevel = [&](Texture* texture) {
        LockedRect locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), Result::kOk);
        fill(locked, fives);
        ASSERT_EQ(texture->UnlockRect(0), Result::kOk);
    };
    // Writes the same bytes through the level's surface instead of the texture's own lock, since
    // both ways lead to the same rows. The surface is released again to keep the object count at
    // the end right.
    const auto writeSurface = [&](Texture* texture) {
        Surface* level = nullptr;
        ASSERT_EQ(texture->GetSurfaceLevel(0, &level), Result::kOk);
        LockedRect locked{};
        ASSERT_EQ(level->LockRect(&locked, nullptr, 0), Result::kOk);
        fill(locked, fives);
        ASSERT_EQ(level->UnlockRect(), Result::kOk);
        level->Release();
    };
    // Here the rows are replaced by a device copy, with no lock on the texture itself: a plain
    // surface is filled with blue and stretched over level 0.
    const auto copyBlueInto = [&](Texture* texture) {
        Surface* plain = nullptr;
        ASSERT_EQ(
            device->CreateOffscreenPlainSurface(kWidth, kHeight, Format::kA8R8G8B8, Pool::kDefault, &plain),
            Result::kOk);
        LockedRect locked{};
        ASSERT_EQ(plain->LockRect(&locked, nullptr, 0), Result::kOk);
        fill(locked, blue);
        ASSERT_EQ(plain->UnlockRect(), Result::kOk);
        Surface* level = nullptr;
        ASSERT_EQ(texture->GetSurfaceLevel(0, &level), Result::kOk);
        ASSERT_EQ(device->StretchRect(plain, nullptr, level, nullptr, TextureFilter::kPoint), Result::kOk);
        level->Release();
        plain->Release();
    };
    // Each step changes or releases one side after the upload, and the two vectors say what each
    // side must then hold. The staging pointer is passed by reference so that a step that releases
    // it can also null it, which the loop reads as gone.
    struct Case {
        const char* name;
        std::function<void(Texture*& staging, Texture* texture)> after;
        std::vector<uint8_t> staging, texture; // staging: empty once it is gone
    };
    const Case cases[] = {
        {"staging released",
         [](Texture*& staging, Texture*) { staging->Release(), staging = nullptr; },
         {},
         rows},
        {"staging locked and written", [&](Texture*& staging, Texture*) { writeLevel(staging); }, fives,
         rows},
        {"staging written through its surface", [&](Texture*& staging, Texture*) { writeSurface(staging); },
         fives, rows},
        {"staging copied into", [&](Texture*& staging, Texture*) { copyBlueInto(staging); }, blue, rows},
        {"texture locked and written", [&](Texture*&, Texture* texture) { writeLevel(texture); }, rows,
         fives},
        {"texture written through its surface", [&](Texture*&, Texture* texture) { writeSurface(texture); },
         rows, fives},
        {"texture copied into", [&](Texture*&, Texture* texture) { copyBlueInto(texture); }, rows, blue},
        {"texture written, then staging released",
         [&](Texture*& staging, Texture* texture) {
             // The texture is written while the staging side still exists and only then loses it,
             // so its new rows must not depend on the staging texture.
             writeLevel(texture);
             staging->Release(), staging = nullptr;
         },
         {},
         fives},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture* staging = nullptr;
        Texture* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(kWidth, kHeight, 1, 0, Format::kA8R8G8B8, Pool::kSystemMem, &staging),
                  Result::kOk);
        ASSERT_EQ(device->CreateTexture(kWidth, kHeight, 1, 0, Format::kA8R8G8B8, Pool::kDefault, &texture),
                  Result::kOk);
        LockedRect locked{};
        ASSERT_EQ(staging->LockRect(0, &locked, nullptr, 0), Result::kOk);
        fill(locked, rows);
        ASSERT_EQ(staging->UnlockRect(0), Result::kOk);
        ASSERT_EQ(device->UpdateTexture(staging, texture), Result::kOk);
        // Confirms the upload before the step runs, so a later mismatch can be put down to the
        // step.
        EXPECT_EQ(read(texture), rows);
        c.after(staging, texture);
        EXPECT_EQ(staging ? read(staging) : std::vector<uint8_t>{}, c.staging);
        EXPECT_EQ(read(texture), c.texture);
        if (staging) staging->Release();
        texture->Release();
    }
    // Counted after the last case: every texture, level and plain surface made above must be gone,
    // leaving the back buffer.
    EXPECT_EQ(m_control.lastDevice->LiveObjects(), 1u);
    device->Release();
}

// A staging level read before it is written is zero, and so is what a lock of part of it leaves.
TEST_F(FakeDeviceTest, AStagingLevelReadOrLockedInPartFirstIsZero) {
    Device* device = nullptr;
    ASSERT_EQ(Open(&device), Result::kOk);
    // Left 2, top 0, right 4, bottom 2: the right half of both rows of a 4x2 texture.
    const Rect right{2, 0, 4, 2};
    struct Case {
        const char* name;
        const Rect* rect;
        uint32_t flags;
        std::vector<uint8_t> expected;
    };
    // In the second case only columns 2 and 3 are written with 9, so columns 0 and 1 must come out
    // as zero and not as whatever the memory held before.
    const Case cases[] = {
        {"read whole", nullptr, lock::kReadOnly, std::vector<uint8_t>(8, 0)},
        {"written in part", &right, 0, {0, 0, 9, 9, 0, 0, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture* staging = nullptr;
        Texture* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(4, 2, 1, 0, Format::kL8, Pool::kSystemMem, &staging), Result::kOk);
        ASSERT_EQ(device->CreateTexture(4, 2, 1, 0, Format::kL8, Pool::kDefault, &texture), Result::kOk);
        LockedRect locked{};
        ASSERT_EQ(staging->LockRect(0, &locked, c.rect, c.flags), Result::kOk);
        // A lock of a rectangle points bits at its top-left corner, so two bytes from there are
        // columns 2 and 3. The pitch is still that of the whole level.
        if (!(c.flags & lock::kReadOnly))
            for (int y = 0; y < 2; ++y)
                std::memset(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, 9, 2);
        ASSERT_EQ(staging->UnlockRect(0), Result::kOk);
        ASSERT_EQ(device->UpdateTexture(staging, texture), Result::kOk);
        // Releasing the staging texture before the read shows that the zeros and nines are held by
        // the destination itself.
        staging->Release();
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, lock::kReadOnly), Result::kOk);
        const uint8_t* bits = static_cast<const uint8_t*>(locked.bits);
        EXPECT_EQ(std::vector<uint8_t>(bits, bits + 8), c.expected);
        ASSERT_EQ(texture->UnlockRect(0), Result::kOk);
        texture->Release();
    }
    device->Release();
}

// A benchmark turns the pixels off: clears and copies are recorded as before and leave the targets'
// memory as it was; turned on again, they write it.
TEST_F(FakeDeviceTest, ClearsAndCopiesWritePixelsOnlyWhenAskedTo) {
    Device* device = nullptr;
    ASSERT_EQ(Open(&device), Result::kOk);
    FakeDevice* fake = m_control.lastDevice;
    ASSERT_EQ(device->Clear(0, nullptr, clear::kTarget, 0xFF000000u, 0.0f, 0), Result::kOk);
    Surface* source = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 4, Format::kA8R8G8B8, Pool::kDefault, &source),
              Result::kOk);
    LockedRect locked{};
    ASSERT_EQ(source->LockRect(&locked, nullptr, 0), Result::kOk);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint32_t blue = 0xFF0000FFu;
            std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * 4, &blue, 4);
        }
    ASSERT_EQ(source->UnlockRect(), Result::kOk);
    Surface* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(&back), Result::kOk);
    // Looks straight into the back buffer's memory. Reading it through a device copy would lean on
    // the very operations whose pixel writes are being switched off. Only the first pixel is
    // taken, so the pitch is not needed.
    const auto firstPixel = [fake] {
        uint32_t pitch = 0, pixel = 0;
        std::memcpy(&pixel, fake->BackBufferPixels(&pitch), 4);
        return pixel;
    };
    const Rect corner{0, 0, 1, 1};
    struct Case {
        bool writePixels;
        uint32_t afterClear, afterCopy;
    };
    // With pixels off, the black from before survives both calls. With them on, the clear leaves
    // its own colour and the copy then puts the source's blue over it.
    const Case cases[] = {{false, 0xFF000000u, 0xFF000000u}, {true, 0xFF112233u, 0xFF0000FFu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writePixels);
        // Changed while the device is open: the setting applies to the calls that follow it.
        m_control.writePixels = c.writePixels;
        // Empties the record, so that the counts below see just this case's one clear and one copy
        // and not the clears made in between.
        fake->TakeCalls();
        ASSERT_EQ(device->Clear(0, nullptr, clear::kTarget, 0xFF112233u, 0.0f, 0), Result::kOk);
        EXPECT_EQ(firstPixel(), c.afterClear);
        ASSERT_EQ(device->StretchRect(source, &corner, back, &corner, TextureFilter::kPoint), Result::kOk);
        EXPECT_EQ(firstPixel(), c.afterCopy);
        EXPECT_EQ(fake->CountCalls("Clear"), 1u);
        EXPECT_EQ(fake->CountCalls("StretchRect"), 1u);
        // Back to black for the next case.
        m_control.writePixels = true;
        ASSERT_EQ(device->Clear(0, nullptr, clear::kTarget, 0xFF000000u, 0.0f, 0), Result::kOk);
    }
    back->Release();
    source->Release();
    device->Release();
}

} // namespace
