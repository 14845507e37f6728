#include "api/state_cache.h"

#include "api/state_document.h"
#include "common/clock.h"

namespace kodiva {

std::shared_ptr<const std::string> StateDocumentCache::Get(TZidiDB& db) {
  std::optional<TContentMark> content = db.ContentMark();
  const Key key{content.value_or(TContentMark{}), Now() / 60};
  if (content && document_ && key_ == key) return document_;
  auto document = std::make_shared<const std::string>(BuildStateJson(db));
  if (content) {
    key_ = key;
    document_ = document;
  } else {
    Forget();
  }
  return document;
}

void StateDocumentCache::Forget() {
  key_.reset();
  document_.reset();
}

}  // namespace kodiva
