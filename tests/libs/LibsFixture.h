// The loader tests' ground: a scratch directory made the current directory, holding copies of
// the test library under the names a test gives them (the loaders of the tests look for "a.dll"
// there), the record every library call and installer callback is appended to, and
// small trees built node by node.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "korlib.h"
#include "model/SysTree.h"

namespace kor::test {

class TLibsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies the test library (or the one exporting only Perform) to the name.
    void CopyLibrary(const std::string& name, bool performOnly = false);
    // Copies a built library to the name.
    void CopyBuilt(const char* source, const std::string& name);
    // Every line recorded so far, in order, and a clean record for what follows.
    std::vector<std::string> Record() const;
    void ClearRecord() const;
    // Adds an unmarked subsystem (a node still to be processed) below the holder.
    static TSysNode& Add(TCustomSysNode& holder, int number, const std::string& shortName,
                         const std::string& library = "", const std::string& parameter = "");
    // Short names of the marked nodes of the tree, in registration order.
    std::string MarkedNames() const;

    std::unique_ptr<TScratchDir> dir_;
    std::string recordPath_;
    TSysTree tree_;
    TScriptedMessages Messages;  // the loaders' reporter

private:
    std::string previousDir_;
};

// Appends one line to the running test's record (the installer side's own lines).
void AppendRecord(const std::string& line);

// The record split into lines.
std::vector<std::string> SplitLines(const std::string& text);

// The tree buffer bytes as the test library records them: lowercase hex.
std::string Hex(const std::string& bytes);
// A 32-bit little-endian integer as bytes.
std::string Int32(std::int32_t value);

}  // namespace kor::test
