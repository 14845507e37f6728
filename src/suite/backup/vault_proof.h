#pragma once
// The vault proof: shows the cloud vault that a caller knows a backup password without
// sending it. The desktop computes it for every vault request; the suite server keys its
// stored copies by it. Both must use the same label.

#include <string>
#include <string_view>

namespace kodiva {

// 19 characters: upper-case letters, digits and underscores with a version tag, then "|".
inline constexpr std::string_view kVaultProofLabel = "KDV_VAULT_PROOF_V1|";
static_assert(kVaultProofLabel.size() == 19);

// The account a vault request speaks for: the cloud e-mail trimmed and lower-cased, or the
// machine id when there is no e-mail.
std::string VaultIdentity(std::string_view email, std::string_view machineId);

// SHA-256, as 64 lower-case hex digits, of the label, the app slug, "|", the identity
// trimmed and lower-cased, "|" and the password trimmed.
std::string VaultProof(std::string_view appSlug, std::string_view identity, std::string_view password);

}  // namespace kodiva
