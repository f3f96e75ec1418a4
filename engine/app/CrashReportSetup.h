// Hands the crash-report library the application's identity before main runs. The library is a
// platform component that this system does not have: FindCrashReportLibrary finds none, nothing is
// loaded or installed, and start-up goes on the same way.
#pragma once

#include <cstdint>

// What the library is told about the application. The size field carries sizeof this record, so
// the library can tell which layout it was given.
struct CrashReportAppInfo {
    uint32_t size;
    const char* applicationId; // GUID text
    const char* applicationName;
    const wchar_t* applicationNameWide;
    const wchar_t* companyNameWide;
    uint16_t checkPassed; // 1 when the library's check answered 0
};

// The library's entry points that the set-up calls; it installs only when every one is present.
struct CrashReportLibrary {
    int32_t (*check)();
    bool (*install)(const CrashReportAppInfo* application, const CrashReportAppInfo* extra);
};

// The crash-report library of this system, or null when there is none (always, here).
const CrashReportLibrary* FindCrashReportLibrary();

class CrashReportSetup {
public:
    static constexpr const char* kApplicationId = "{6E1B0C57-3D4A-4B8E-A2F9-81C5D7E0934B}";
    static constexpr const char* kApplicationName = "Gorvo";
    static constexpr const wchar_t* kApplicationNameWide = L"Gorvo";
    static constexpr const wchar_t* kCompanyNameWide = L"Corvane";

    explicit CrashReportSetup(const CrashReportLibrary* library = FindCrashReportLibrary());

    // True when a library was found and accepted the records. Nothing depends on it.
    bool Installed() const { return m_installed; }

private:
    bool m_installed = false;
};
