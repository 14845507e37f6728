/*
 * Carries out sign-in, sign-out, access administration and audit entries on a store held in
 * memory. A handler checks the request, changes the store, sessions or attempt counters it was
 * given by reference, and returns status, body and a save flag. Sessions and counters live outside
 * the store, so a change to those alone needs no save. Sign-in and an accepted save answer with a
 * freshly built configuration, which must come after the session and audit changes it has to show.
 */
#include "suite/access/access_handlers.h"

#include <chrono>

#include "common/text.h"
#include "suite/access/messages.h"
#include "suite/access/rbac_config.h"

namespace kodiva {

namespace {

// The admin-PIN check of the save route is not tied to one account: it has one counter.
constexpr const char* kAdminPinCheckKey = "\x01" "admin-pin-check";

RbacJson Refusal(const std::string& error) { return RbacJson{{"ok", false}, {"error", error}}; }

// The wait appears in the sentence and again as a plain number, so a client need not parse the
// text.
AccessReply TooManyAttempts(std::int64_t waitSeconds) {
  RbacJson body = Refusal(access_msg::TooManyAttempts(waitSeconds));
  body["retryAfterSeconds"] = waitSeconds;
  return {429, body};
}

// A steady clock has no fixed calendar origin, so this number serves to tell new ids apart and
// cannot be read back as a date.
std::string TickCountText() {
  return std::to_string(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

std::string OpenSession(TSessionList& sessions, const std::string& userId) {
  std::string token = NewSessionToken();
  sessions.Set(token, userId);
  return token;
}

// The PIN arrives without a user name, and the hash includes the user id, so it is hashed anew for
// each active user who may manage users. The first match is returned as a pointer into the store;
// null means nobody matched.
const RbacJson* AdminWithPin(const RbacJson& store, const std::string& appSlug, const std::string& adminPin) {
  auto users = store.find("users");
  if (users == store.end() || !users->is_array()) return nullptr;
  for (const RbacJson& u : *users) {
    if (!u.is_object() || !IsActive(u) || !HasPermission(store, &u, "canManageUsers")) continue;
    std::string hash = Trim(TextMember(u, "pinHash"));
    if (!hash.empty() && PinHash(appSlug, TextMember(u, "id"), adminPin) == hash) return &u;
  }
  return nullptr;
}

}  // namespace

AccessReply SignIn(const JsonBody& body, AccessState state) {
  std::string key = Trim(body.Text("userId", ""));
  if (key.empty()) key = Trim(body.Text("username", ""));
  std::string pin = Trim(body.Text("pin", ""));

  const RbacJson* user = FindUser(state.store, key);
  if (!user) return {404, Refusal(access_msg::kUserNotFound)};
  if (!IsActive(*user)) return {403, Refusal(access_msg::kSuspended)};

  // Failures are counted under the stored id, not the typed key. Signing in as "admin" or as
  // "usr-admin" thus adds to the same counter for the default owner.
  std::string userId = TextMember(*user, "id");
  std::string actor = TextMember(*user, "name", key);
  std::string stored = Trim(TextMember(*user, "pinHash"));
  if (!stored.empty()) {
    // The wait is checked before the PIN, so even a right PIN is refused until it ends. Such a
    // refusal is audited but does not lengthen the wait.
    if (std::int64_t wait = state.pinAttempts.WaitSeconds(userId); wait > 0) {
      AppendAudit(state.store, actor, access_msg::kFailedPinEvent);
      AccessReply reply = TooManyAttempts(wait);
      reply.saveStore = true;
      return reply;
    }
    if (PinHash(state.appSlug, userId, pin) != stored) {
      state.pinAttempts.RecordFailure(userId);
      AppendAudit(state.store, actor, access_msg::kFailedPinEvent);
      return {401, Refusal(access_msg::kIncorrectPin), true};
    }
    state.pinAttempts.RecordSuccess(userId);
  }

  RbacJson publicUser = PublicUser(*user);
  // The session has to exist before BuildRbacConfig runs, because that finds currentUser through
  // the token. The audit entry also comes first so that the returned log includes it.
  std::string token = OpenSession(state.sessions, userId);
  AppendAudit(state.store, actor, access_msg::SignedInEvent(TextMember(*user, "roleId", "staff")));
  RbacJson reply = {{"ok", true},
                    {"token", token},
                    {"user", publicUser},
                    {"config", BuildRbacConfig(state.store, state.sessions, token)}};
  return {200, reply, true};
}

AccessReply SignOut(const JsonBody& body, AccessState state) {
  std::string token = Trim(body.Text("token", ""));
  AccessReply reply{200, RbacJson{{"ok", true}}};
  // The user is looked up while the session still exists, since the audit entry needs the name. A
  // token without a user still gets an ok reply, but nothing is saved.
  if (const RbacJson* user = SessionUser(state.store, state.sessions, token)) {
    AppendAudit(state.store, TextMember(*user, "name", access_msg::kStaffActor), access_msg::kSignedOutEvent);
    reply.saveStore = true;
  }
  if (!token.empty()) state.sessions.Remove(token);
  return reply;
}

AccessReply SaveAccessControl(const JsonBody& body, AccessState state) {
  // This is a reference, not a copy: once state.store is replaced near the end, it names the new
  // store.
  const RbacJson& old = state.store;
  JsonBody oldRead(old);
  std::string token = Trim(body.Text("token", ""));
  std::string adminPin = Trim(body.Text("adminPin", ""));
  bool wasEnabled = oldRead.Flag("enabled", false);

  const RbacJson* actor = SessionUser(old, state.sessions, token);
  // While staff access is off no permission is needed, which lets the first save switch it on.
  // Afterwards a session with canManageUsers is required, and the admin PIN is tried only when
  // that is lacking.
  bool authorised = !wasEnabled || (actor && HasPermission(old, actor, "canManageUsers"));
  if (!authorised && !adminPin.empty()) {
    if (std::int64_t wait = state.pinAttempts.WaitSeconds(kAdminPinCheckKey); wait > 0) return TooManyAttempts(wait);
    if (const RbacJson* admin = AdminWithPin(old, state.appSlug, adminPin)) {
      authorised = true;
      actor = admin;
      state.pinAttempts.RecordSuccess(kAdminPinCheckKey);
    } else {
      // A wrong admin PIN is counted and then falls through to the 403 below; only a wait already
      // running gives 429.
      state.pinAttempts.RecordFailure(kAdminPinCheckKey);
    }
  }
  if (!authorised) {
    return {403, RbacJson{{"ok", false}, {"rbacDenied", true}, {"error", access_msg::kAdminRequired}}};
  }

  auto arrayOr = [](const RbacJson& object, const char* key) -> const RbacJson* {
    auto it = object.find(key);
    return it != object.end() && it->is_array() ? &*it : nullptr;
  };
  const RbacJson& request = body.Object();
  const RbacJson* roles = arrayOr(request, "roles");
  if (!roles) roles = arrayOr(old, "roles");
  const RbacJson* auditLog = arrayOr(old, "auditLog");

  RbacJson fresh = {{"enabled", body.Flag("enabled", wasEnabled)},
                    {"requireLoginOnStart", body.Flag("requireLoginOnStart", oldRead.Flag("requireLoginOnStart", false))},
                    {"autoLockMinutes", body.Integer("autoLockMinutes", oldRead.Integer("autoLockMinutes", 0))},
                    {"roles", roles ? *roles : RbacJson::array()},
                    {"users", RbacJson::array()},
                    {"auditLog", auditLog ? *auditLog : RbacJson::array()}};

  // A missing or non-array list keeps the old users. An empty array counts as given, so it
  // replaces them and then fails the owner check with 422.
  const RbacJson* users = arrayOr(request, "users");
  if (!users) users = arrayOr(old, "users");
  bool hasActiveOwner = false, ownerHasPin = false;
  const std::string tick = TickCountText();
  for (std::size_t i = 0; users && i < users->size(); ++i) {
    if (!(*users)[i].is_object()) continue;
    RbacJson u = (*users)[i];
    std::string id = Trim(TextMember(u, "id"));
    if (id.empty()) {
      // The tick is shared by the whole save and the index separates its users: at tick 5000,
      // entries 0 and 2 become usr-5000-0 and usr-5000-2. The id must be settled before PinHash
      // uses it.
      id = "usr-" + tick + "-" + std::to_string(i);
      u["id"] = id;
    }
    std::string pin = Trim(TextMember(u, "pin"));
    // The typed PIN is hashed and never stored, and hasPin is dropped because PublicUser derives
    // it from the hash.
    u.erase("pin");
    u.erase("hasPin");
    const RbacJson* previous = FindUser(old, id);
    std::string previousHash = previous ? Trim(TextMember(*previous, "pinHash")) : "";
    if (!pin.empty()) {
      u["pinHash"] = PinHash(state.appSlug, id, pin);
    } else if (Trim(TextMember(u, "pinHash")).empty()) {
      // PublicUser removes the hash from what clients receive, so a user list sent back unchanged
      // has none. Taking over the previous hash keeps such a save from clearing every PIN.
      u["pinHash"] = previousHash;
    }
    if (IsActive(u) && EqualsNoCase(TextMember(u, "roleId"), "admin")) {
      hasActiveOwner = true;
      if (!Trim(TextMember(u, "pinHash")).empty()) ownerHasPin = true;
    }
    fresh["users"].push_back(std::move(u));
  }
  // Both owner checks come before a session is opened or the store replaced, so a refused save
  // leaves the two as they were.
  if (!hasActiveOwner) return {422, Refusal(access_msg::kOwnerMustRemain)};
  if (fresh["enabled"].get<bool>() && !ownerHasPin) return {422, Refusal(access_msg::kOwnerPinFirst)};

  std::string actorName = actor ? TextMember(*actor, "name", access_msg::kAdminActor) : access_msg::kAdminActor;
  std::string note = Trim(body.Text("auditNote", ""));
  AppendAudit(fresh, actorName, note.empty() ? access_msg::kDefaultSaveNote : note);

  // The first switch-on leaves whoever made it signed in.
  if (token.empty()) {
    const RbacJson* sessionOwner = actor ? actor : FindUser(fresh, "usr-admin");
    if (sessionOwner) token = OpenSession(state.sessions, TextMember(*sessionOwner, "id"));
  }
  state.store = std::move(fresh);  // actor pointed into the old store: not used past here
  return {200, BuildRbacConfig(state.store, state.sessions, token), true};
}

AccessReply RecordAuditEvent(const JsonBody& body, AccessState state) {
  AccessReply reply{200, RbacJson{{"ok", true}}};
  std::string event = Trim(body.Text("event", ""));
  if (event.empty()) return reply;
  std::string actor = Trim(body.Text("actor", ""));
  if (actor.empty()) {
    // The session is consulted only when the body names no actor. If that finds nobody either, the
    // name stays empty and AppendAudit writes the system actor.
    if (const RbacJson* user = SessionUser(state.store, state.sessions, Trim(body.Text("token", ""))))
      actor = TextMember(*user, "name", access_msg::kStaffActor);
  }
  AppendAudit(state.store, actor, event);
  reply.saveStore = true;
  return reply;
}

}  // namespace kodiva
