// The cloud vault: a desktop's sealed backups, kept for its account and password.

#include "api/json_reply.h"
#include "common/base64.h"
#include "common/text.h"
#include "suite/backup/file_io.h"
#include "suite/backup/primitives.h"
#include "suite_server/field_rules.h"
#include "suite_server/handlers.h"
#include "suite_server/messages.h"

namespace kodiva::suite_host {

namespace {

// The limits handed to the field reader for each text field, so a request cannot fill the database
// with oversized names.
constexpr std::size_t kEmailBytes = 254;
constexpr std::size_t kMachineIdBytes = 64;
constexpr std::size_t kFileNameBytes = 255;
constexpr std::size_t kDeviceNameBytes = 120;
constexpr std::size_t kVersionBytes = 32;
constexpr std::size_t kProofChars = 64;
// Matches the 16 random bytes StoreVaultCopy writes as hex, two characters each. The two sizes
// have to change together, or new copies could not be fetched or deleted.
constexpr std::size_t kCopyIdChars = 32;

struct VaultRequest {
  ordered_json body;
  TVaultOwner owner;
  std::string machineId;
};

// The account (the e-mail, or the machine id without one) and the proof every vault call carries.
VaultRequest ReadVaultRequest(const TServerCall& call) {
  // The body stays in the result because VaultUpload reads its remaining fields from it.
  VaultRequest request{BodyObject(call.request), {}, {}};
  TFieldReader fields(request.body);
  const std::string app = AppOf(call);
  // Trimmed and lowered so that the same e-mail typed with other capitals or stray spaces names
  // the same account. The machine id keeps its case.
  std::string email = ToLower(Trim(fields.Text("email", kEmailBytes)));
  request.machineId = Trim(fields.Text("machine_id", kMachineIdBytes));
  // Either one is enough to name an account, and the e-mail wins when both are given.
  if (email.empty() && request.machineId.empty()) throw TInvalidInput(msg::FieldRequired("machine_id"));
  std::string proof = Trim(fields.Text("vault_proof", kProofChars));
  if (proof.empty()) throw TInvalidInput(msg::kVaultPasswordNeeded);
  if (!IsLowerHex(proof, kProofChars)) throw TInvalidInput(msg::FieldInvalid("vault_proof", msg::kProofForm));
  request.owner = TVaultOwner{app, email.empty() ? request.machineId : email, proof};
  return request;
}

// An id of another form names no copy: refused like a copy of someone else.
std::string CopyIdOf(const TServerCall& call) {
  // Only routes with an "{id}" segment may call this; at() throws for others. The form check also
  // keeps slashes and dots out of the file name that VaultCopyPath builds from the id.
  const std::string& id = call.params.at("id");
  if (!IsLowerHex(id, kCopyIdChars)) throw TInvalidInput(msg::kVaultNoMatch, 403);
  return id;
}

ordered_json CopyJson(const TVaultCopy& copy) {
  return ordered_json{{"backup_id", copy.backupId},   {"filename", copy.fileName},
                      {"device_name", copy.deviceName}, {"app_version", copy.appVersion},
                      {"size_bytes", copy.sizeBytes},   {"sha256", copy.sha256},
                      {"created_at", copy.createdAt}};
}

}  // namespace

// Only the three descriptive fields come from the client. The id, size, digest and time in the
// reply are set by StoreVaultCopy from the bytes it received.
void VaultUpload(const TServerCall& call, HttpResponse& response) {
  VaultRequest request = ReadVaultRequest(call);
  TFieldReader fields(request.body);
  TVaultCopy about;
  about.fileName = fields.RequiredText("filename", kFileNameBytes);
  about.deviceName = fields.Text("device_name", kDeviceNameBytes);
  about.appVersion = fields.Text("app_version", kVersionBytes);
  // Looked at in place and by reference, because this string can take up nearly the whole 224 MiB
  // body limit and a copy would double that.
  auto encoded = request.body.find("backup_base64");
  if (encoded == request.body.end() || !encoded->is_string() || encoded->get_ref<const std::string&>().empty())
    throw TInvalidInput(msg::FieldRequired("backup_base64"));
  // Once decoded, the Base64 text is replaced by null to free it before the copy is stored: 160
  // MiB of data are about 213 MiB of text.
  std::optional<std::string> bytes = Base64Decode(encoded->get_ref<const std::string&>());
  *encoded = nullptr;
  if (!bytes || bytes->empty()) throw TInvalidInput(msg::FieldInvalid("backup_base64", msg::kBase64Form));
  std::optional<TVaultCopy> stored = call.store.StoreVaultCopy(request.owner, request.machineId, about, *bytes);
  // An empty result means the owner has reached the limit; other failures arrive as exceptions.
  if (!stored) throw TInvalidInput(msg::VaultFull(kMostVaultCopies), 507);
  SendOk(CopyJson(*stored), response);
}

// A wrong proof or an unknown account gives an empty list and a normal reply, just like an owner
// without copies.
void VaultList(const TServerCall& call, HttpResponse& response) {
  VaultRequest request = ReadVaultRequest(call);
  ordered_json backups = ordered_json::array();
  for (const TVaultCopy& copy : call.store.ListVaultCopies(request.owner)) backups.push_back(CopyJson(copy));
  SendOk(ordered_json{{"backups", std::move(backups)}}, response);
}

void VaultDownload(const TServerCall& call, HttpResponse& response) {
  VaultRequest request = ReadVaultRequest(call);
  // CopyIdOf runs before the lookup begins, so an id of the wrong form is refused without the cost
  // of the slow hash.
  std::optional<TVaultCopy> copy = call.store.FindVaultCopy(request.owner, CopyIdOf(call));
  if (!copy) throw TInvalidInput(msg::kVaultNoMatch, 403);
  std::optional<std::string> bytes = ReadFileBytes(call.store.VaultCopyPath(copy->backupId));
  // The row exists but its file does not, which is the server's failure and not the client's:
  // HandleServerRequest logs this text and answers 500.
  if (!bytes) throw std::runtime_error("vault copy " + copy->backupId + " is missing on disk");
  ordered_json reply = CopyJson(*copy);
  reply["backup_base64"] = Base64Encode(*bytes);
  SendOk(std::move(reply), response);
}

void VaultDelete(const TServerCall& call, HttpResponse& response) {
  VaultRequest request = ReadVaultRequest(call);
  std::string id = CopyIdOf(call);
  // False covers a wrong proof, an unknown account and an id that is not this owner's, so all of
  // them get the same refusal.
  if (!call.store.DeleteVaultCopy(request.owner, id)) throw TInvalidInput(msg::kVaultNoMatch, 403);
  SendOk(ordered_json{{"deleted", id}}, response);
}

}  // namespace kodiva::suite_host
