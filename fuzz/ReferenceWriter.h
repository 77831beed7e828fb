// A character-by-character model of the generated-text writer, written from
// its description alone, against which the real writer is compared.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tessel::fuzz {

class ReferenceWriter {
 public:
  // The import set's order is the writer's own choice. Given the names and the
  // offset in the output where the statements start, returns the order to
  // write them in, or nothing when no order fits.
  using OrderChooser = std::function<std::optional<std::vector<std::string>>(
      const std::set<std::string>& names, std::size_t offset)>;

  explicit ReferenceWriter(OrderChooser chooseOrder) : chooseOrder_(std::move(chooseOrder)) {}

  // One generated character. False when it makes an import name too long:
  // the writer then stops, and nothing more is written.
  bool Put(char c);
  // The end of the expansion: the characters of an unfinished name are
  // written as text, and everything is flushed.
  void Finish();

  const std::vector<std::string>& pieces() const { return pieces_; }
  // Set when the chooser found no order for a collection.
  const std::optional<std::size_t>& unorderableAt() const { return unorderableAt_; }

 private:
  void Copy(char c);
  bool Collect(char c);
  void Flush();
  void EmitImports();
  std::size_t Written() const;

  OrderChooser chooseOrder_;
  std::vector<std::string> pieces_;
  std::string buffer_;  // output not yet written; empty while collecting
  std::string name_;    // the name being collected
  bool collecting_ = false;
  bool atLineStart_ = false;
  std::set<std::string> names_;
  std::optional<std::size_t> unorderableAt_;
};

// The IMPORT statements for names written in the given order.
std::string ImportStatements(const std::vector<std::string>& order);

// The order of names whose statements the text holds at offset, if any.
std::optional<std::vector<std::string>> OrderInText(const std::set<std::string>& names,
                                                    std::string_view text, std::size_t offset);

}  // namespace tessel::fuzz
