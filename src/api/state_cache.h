#pragma once
// The last state document, sent again while nothing it shows can have changed: the ledger's
// content, and the minute on the clock (its documents are stamped to the minute).

#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "ledger/zidi_db.h"

namespace kodiva {

class StateDocumentCache {
 public:
  std::shared_ptr<const std::string> Get(TZidiDB& db);
  void Forget();

 private:
  struct Key {
    TContentMark content;
    std::time_t minute = 0;
    bool operator==(const Key&) const = default;
  };
  std::optional<Key> key_;
  std::shared_ptr<std::string> document_;
};

}  // namespace kodiva
