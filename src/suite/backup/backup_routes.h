#pragma once
// The backup routes of the suite router: status, settings, folder picker, download, run
// now and restore.

#include "suite/suite_router.h"

namespace kodiva {

inline constexpr const char* kRestorePath = "/api/kestro/backup/restore";
inline constexpr int kFolderPickerTimeLimitMs = 120000;

SuiteReply BackupStatusRoute(const SuiteCall& call);
SuiteReply BackupConfigRoute(const SuiteCall& call);
SuiteReply BackupPickFolderRoute(const SuiteCall& call);
SuiteReply BackupDownloadRoute(const SuiteCall& call);
SuiteReply BackupRunNowRoute(const SuiteCall& call);
SuiteReply BackupRestoreRoute(const SuiteCall& call);

// The status document: the settings view, both folders' backups, the detected drives. Hold Lock.
ordered_json BackupStatusDocument(TKestroManager& manager);

}  // namespace kodiva
