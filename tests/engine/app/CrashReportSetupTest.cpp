/*
 * Checks how CrashReportSetup treats a crash-report library, using two fake entry points that
 * return preset results and record what they are given. The globals carry those results in and the
 * records out, so each test sets or clears the ones it relies on before it builds a setup.
 */
#include <gtest/gtest.h>

#include <cwchar>

#include "engine/app/CrashReportSetup.h"

namespace {

int32_t g_checkResult = 0;
bool g_installResult = true;
int g_installCalls = 0;
CrashReportAppInfo g_application{};
CrashReportAppInfo g_extra{};

int32_t LibraryCheck() {
    return g_checkResult;
}

bool LibraryInstall(const CrashReportAppInfo* application, const CrashReportAppInfo* extra) {
    ++g_installCalls;
    // The records are copied because the caller's structs may be gone by the time the test looks
    // at them.
    g_application = *application;
    g_extra = *extra;
    return g_installResult;
}

} // namespace

TEST(CrashReportSetup, ThisSystemHasNoLibraryAndStartUpGoesOn) {
    EXPECT_EQ(FindCrashReportLibrary(), nullptr);
    CrashReportSetup setup;
    EXPECT_FALSE(setup.Installed());
}

TEST(CrashReportSetup, ALibraryGetsTheApplicationRecords) {
    const struct {
        int32_t check;
        bool install;
        // The check result only ends up in the record: a check of 5 gives checkPassed 0, yet the
        // install still runs and decides Installed alone.
        uint16_t checkPassed;
    } cases[] = {{0, true, 1}, {5, true, 0}, {0, false, 1}};
    for (const auto& c : cases) {
        g_checkResult = c.check;
        g_installResult = c.install;
        g_installCalls = 0;
        const CrashReportLibrary library{&LibraryCheck, &LibraryInstall};
        CrashReportSetup setup(&library);
        EXPECT_EQ(setup.Installed(), c.install);
        // Stops here if no install ran, as the records below would then be left from the round
        // before.
        ASSERT_EQ(g_installCalls, 1);
        EXPECT_EQ(g_application.size, sizeof(CrashReportAppInfo));
        EXPECT_EQ(g_application.checkPassed, c.checkPassed);
        EXPECT_STREQ(g_application.applicationName, "Gorvo");
        EXPECT_EQ(std::wcscmp(g_application.applicationNameWide, L"Gorvo"), 0);
        EXPECT_EQ(std::wcscmp(g_application.companyNameWide, L"Corvane"), 0);
        EXPECT_STREQ(g_application.applicationId, CrashReportSetup::kApplicationId);
        // The second record is empty but for its size.
        EXPECT_EQ(g_extra.size, sizeof(CrashReportAppInfo));
        EXPECT_EQ(g_extra.applicationName, nullptr);
    }
}

TEST(CrashReportSetup, ALibraryWithoutEveryEntryPointIsNotUsed) {
    g_installCalls = 0;
    const CrashReportLibrary noCheck{nullptr, &LibraryInstall};
    const CrashReportLibrary noInstall{&LibraryCheck, nullptr};
    EXPECT_FALSE(CrashReportSetup(&noCheck).Installed());
    EXPECT_FALSE(CrashReportSetup(&noInstall).Installed());
    EXPECT_EQ(g_installCalls, 0);
}
