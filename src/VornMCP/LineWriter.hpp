// Writes whole lines to a file descriptor, each as one unbuffered write.
#pragma once

#include <string_view>

namespace vorn {

class LineWriter {
 public:
  // Writes to `fd`, which the writer neither owns nor closes.
  explicit LineWriter(int fd);

  // Writes the text and one line feed; false when the descriptor fails (a closed pipe, say).
  bool write(std::string_view text) const;

 private:
  int fd_;
};

}  // namespace vorn
