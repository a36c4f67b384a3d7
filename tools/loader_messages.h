// SPDX-License-Identifier: MIT
// The world loader writes lines of its own to standard output as it reads a file ("### Restoring 3D
// structure from: FILE", notes on converted tables): the demo's console text. The tools keep standard
// output for their own output, so while a LoaderMessages lives those lines go to standard error
// (--verbose) or nowhere.
#pragma once

#include <streambuf>

class LoaderMessages {
  public:
    explicit LoaderMessages(bool show);
    ~LoaderMessages();
    LoaderMessages(const LoaderMessages&) = delete;
    LoaderMessages& operator=(const LoaderMessages&) = delete;

  private:
    std::streambuf* Saved_;
};
