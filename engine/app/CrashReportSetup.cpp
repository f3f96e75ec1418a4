/*
 * Describes the application in one record, hands it to the library's install with a second one,
 * and keeps the answer.
 */
#include "engine/app/CrashReportSetup.h"

const CrashReportLibrary* FindCrashReportLibrary() {
    return nullptr;
}

CrashReportSetup::CrashReportSetup(const CrashReportLibrary* library) {
    if (!library || !library->check || !library->install) return;
    CrashReportAppInfo application{};
    application.size = sizeof(CrashReportAppInfo);
    application.applicationId = kApplicationId;
    application.applicationName = kApplicationName;
    application.applicationNameWide = kApplicationNameWide;
    application.companyNameWide = kCompanyNameWide;
    // A nonzero answer does not stop the set-up: it becomes 0 here and install still runs.
    application.checkPassed = library->check() == 0 ? 1 : 0;
    CrashReportAppInfo extra{};
    extra.size = sizeof(CrashReportAppInfo);
    m_installed = library->install(&application, &extra);
}
