// Every test, and every program a test starts, talks to a suite server on loopback where
// nobody listens unless the test points KESTRO_API_BASE (or, for the cloud vault,
// KESTRO_VAULT_BASE) elsewhere: no test reaches the vendor's real server.

#include <cstdlib>

namespace {

const bool kSuiteServerOffline = [] {
  setenv("KESTRO_API_BASE", "http://127.0.0.1:1", 0);
  setenv("KESTRO_VAULT_BASE", "http://127.0.0.1:1", 0);
  return true;
}();

}  // namespace
