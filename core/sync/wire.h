#pragma once
// What travels between a device and the sync service, written once for both ends: the paths,
// the reply envelope, the change shape and how a pushed row's operation follows from it, the
// tables a change may name, and the checkpoints (the epoch a device starts from, the form the
// service gives them, the form a device accepts). The client (core/sync/sync_client.cpp) and the
// service (server/) both read and write through these functions, so the two cannot drift apart.
// The address rule both ends apply to plain HTTP is net::isLoopbackHost (core/net/
// http_transport.h), beside the transport that the updater shares.
//
// Pure functions and constants: any thread. Readers of outside text throw velnor::Error
// (Kind::Format) with a message naming what is missing; none of them crashes on any input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/json.h"
#include "core/sync/sync_types.h"

namespace velnor::sync {

// ---- paths

namespace path {
inline constexpr const char* kPush = "/sync/push";
inline constexpr const char* kPull = "/sync/pull";
inline constexpr const char* kResolve = "/sync/resolve";
inline constexpr const char* kRegister = "/auth/register";
inline constexpr const char* kLogin = "/auth/login";
inline constexpr const char* kRefresh = "/auth/refresh";
inline constexpr const char* kMe = "/auth/me";
inline constexpr const char* kVerifyCode = "/auth/verify-email-code";
inline constexpr const char* kResendVerification = "/auth/resend-verification";
inline constexpr const char* kLogout = "/auth/logout";  // ends the token's session
// The account the writer controls: a password reset by a mailed code, a new password, every
// session ended, the account and everything it holds removed.
inline constexpr const char* kForgotPassword = "/auth/forgot-password";
inline constexpr const char* kResetPassword = "/auth/reset-password";
inline constexpr const char* kChangePassword = "/auth/change-password";
inline constexpr const char* kLogoutEverywhere = "/auth/logout-everywhere";
inline constexpr const char* kDeleteAccount = "/auth/delete-account";
// The link in the verification mail; opened in a browser, answered with a page, not JSON.
inline constexpr const char* kVerifyLink = "/auth/verify-email";
}  // namespace path

// The header every reply carries when the service takes pushes only from a minimum version.
inline constexpr const char* kMinClientVersionHeader = "X-Velnor-Min-Client-Version";
// Every reply of the service lists the synchronised tables it stores, comma-separated.
inline constexpr const char* kSyncedTablesHeader = "X-Velnor-Tables";

// Every byte other than letters, digits and - _ . ! ~ * ' ( ) as %XX (upper-case hexadecimal):
// the values of the pull's query.
std::string percentEncode(std::string_view text);

// ---- the reply envelope: {"success": true, "data": …} or {"success": false, "error": {"message"}}

std::string successReply(const Json& data);
std::string failureReply(const std::string& message);
// A refusal with more for the device to act on: `detail`'s keys join the error's message.
std::string failureReply(const std::string& message, const Json& detail);
// The text a success reply starts with, for a reply written as it streams; close it with "}".
inline constexpr std::string_view kSuccessOpening = R"({"success":true,"data":)";

// A reply as a device reads it. `success` only when the body says exactly true; then `data` is
// the reply's data (null when absent). Otherwise `message` is the service's message, or
// "Request failed" when it gave none.
struct Envelope {
  bool success = false;
  Json data;
  std::string message;
  Json error;  // the refusal's error object as given, null when there is none
};
Envelope readEnvelope(Json&& body);

// ---- resolving conflicts

// A resolve names the deciding device ("device_id") and the application's version
// ("client_version"); each resolution names the version of the cloud row the writer decided
// against ("cloud_version", its `server_updated_at`). When the service holds a newer one, it
// takes none of the choices and answers 409 with this code and, under "changed", those rows as
// it holds them now (the change shape below), so the writer can decide again.
inline constexpr const char* kCloudChangedCode = "cloud_changed";
inline constexpr int kCloudChangedStatus = 409;

// ---- changes

// True for "insert", "update" and "delete".
bool isOperation(std::string_view operation);
// The operation a row travels as: "delete" once deleted, else "update" once the service has
// acknowledged it, else "insert".
const char* pushedOperation(bool deleted, bool acknowledged);
// A table a change may name: one of the synchronised tables (core/store/synced_schema.h).
bool isSyncedTable(std::string_view table);

// Appends one change as compact JSON, in the key order both ends write. `dataJson` is the row's
// data as JSON text, copied as it is (pushes and pulls of thousands of rows are written straight
// to text, never built as a tree).
void appendChange(std::string& out, std::string_view table, std::string_view operation,
                  std::string_view id, std::string_view dataJson, std::string_view updatedAt);
// The row's data as a tree, from `dataText` when it has one.
Json dataOf(const SyncChange& change);
// Reads the five keys of a pulled change; throws Error::format when `table`, `operation` or `id`
// is missing or not text. A `data` that is not an object reads as empty, a missing `updated_at`
// as empty. Takes the row's data out of `json` rather than copying it (a pull holds thousands).
SyncChange changeFromJson(Json&& json);

// ---- checkpoints

// The checkpoint of a device that has never pulled.
inline constexpr const char* kEpochCheckpoint = "1970-01-01T00:00:00.000Z";
// A device takes the service's checkpoints as opaque text: one longer than this, or holding
// anything but letters, digits and "._:-", means the beginning (it could not go into a request's
// address).
inline constexpr std::size_t kMaxCheckpointLength = 256;
// `checkpoint` when a device may use it, else the epoch.
std::string usableCheckpoint(const std::string& checkpoint);
// The service's checkpoint: its change counter, naming the account it belongs to, so that one
// issued for another account reads as the beginning.
std::string serviceCheckpoint(const std::string& accountId, int64_t sequence);
// The change counter in a checkpoint the service gave this account; 0 (the beginning) for the
// epoch and for anything else it did not give.
int64_t readServiceCheckpoint(const std::string& checkpoint, const std::string& accountId);

}  // namespace velnor::sync
