#include "api/state_cache.h"

#include <atomic>

#include "api/state_document.h"
#include "common/clock.h"

namespace kodiva {

std::shared_ptr<const std::string> StateDocumentCache::Get(TZidiDB& db) {
  std::optional<TContentMark> content = db.ContentMark();
  const Key key{content.value_or(TContentMark{}), Now() / 60};
  if (content && document_ && key_ == key) return document_;
  // When no reply still sends the old document, its memory takes the new one: a fresh
  // half-megabyte block would be mapped, faulted in page by page and unmapped every time.
  const bool reusable = document_ && document_.use_count() == 1;
  // The count is read without ordering: the fence puts the last sender's reads of the old
  // text before the writes of the new one.
  if (reusable) std::atomic_thread_fence(std::memory_order_acquire);
  std::shared_ptr<std::string> document = reusable ? std::move(document_) : std::make_shared<std::string>();
  BuildStateJson(db, *document);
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
