/*
 * Normalises the account and hashes it with the password, so case and outer spaces in an identity
 * do not change the proof.
 */
#include "suite/backup/vault_proof.h"

#include "common/text.h"
#include "suite/suite_text.h"

namespace kodiva {

std::string VaultIdentity(std::string_view email, std::string_view machineId) {
  std::string identity = ToLower(Trim(email));
  return identity.empty() ? Trim(machineId) : identity;
}

std::string VaultProof(std::string_view appSlug, std::string_view identity, std::string_view password) {
  // Slug shop, identity " Ann " and password "pw12" give "KDV_VAULT_PROOF_V1|shop|ann|pw12".
  std::string text(kVaultProofLabel);
  text += appSlug;
  text += '|';
  text += ToLower(Trim(identity));
  text += '|';
  text += Trim(password);
  return Sha256HexOfText(text);
}

}  // namespace kodiva
