#pragma once
// The sign-in sessions: token = user id pairs, tokens compared without regard to case.
// Lives only in memory; every user is signed out when the program stops.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kodiva {

class TSessionList {
 public:
  std::optional<std::string> Find(const std::string& token) const;
  void Set(const std::string& token, const std::string& userId);
  void Remove(const std::string& token);
  void Clear() { entries_.clear(); }
  std::size_t Size() const { return entries_.size(); }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;  // in the order they were added
};

}  // namespace kodiva
