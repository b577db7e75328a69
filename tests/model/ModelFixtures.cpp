// Small descriptions and tree pictures shared by the model tests.
#include "ModelFixtures.h"

#include <stdexcept>

namespace kor::test {

std::string IdfText(const std::vector<std::string>& lines) {
    // Every description starts with this header line and an empty line, and each given line then
    // ends in CR LF, so IdfText({"[A]"}) gives the header, a blank line and "[A]\r\n".
    std::string text = "IDF-CPS-text\r\n\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::string DescriptionText(const std::vector<TSub>& subs, const std::vector<std::string>& extraLines) {
    std::vector<std::string> lines{"[SubSystems]"};
    // All "SubSystems" entries come first, in the given order, and the sections follow in that
    // same order.
    for (const TSub& sub : subs) lines.push_back(sub.Name + "=" + sub.Number);
    for (const TSub& sub : subs) {
        lines.push_back("[" + sub.Name + "]");
        bool named = false;
        // A key counts only if it begins exactly with "Short name=", in the same case and with no
        // extra spaces. Otherwise the default short name goes first in the section, before the
        // given keys.
        for (const std::string& key : sub.Keys) named = named || key.starts_with("Short name=");
        if (!named) lines.push_back("Short name=" + sub.Name);
        lines.insert(lines.end(), sub.Keys.begin(), sub.Keys.end());
    }
    lines.insert(lines.end(), extraLines.begin(), extraLines.end());
    return IdfText(lines);
}

// Searches in AllNodes order and returns the first node with that short name. A name no node has
// throws logic_error, which fails the calling test.
TSysNode& TLoaded::Node(const std::string& shortName) const {
    for (TSysNode* node : Tree.AllNodes())
        if (node->Info.ShortName == shortName) return *node;
    throw std::logic_error("no node " + shortName);
}

std::unique_ptr<TLoaded> Load(const std::string& text) {
    auto loaded = std::make_unique<TLoaded>();
    // A text that is not a description throws here, but a tree that loads badly does not:
    // LoadFromIDF's answer is kept in Result for the test to check.
    if (!loaded->Description.LoadFromBytes(text)) throw std::logic_error("fixture is not a description");
    loaded->Result = loaded->Tree.LoadFromIDF(&loaded->Description, loaded->Notes);
    return loaded;
}

std::string Shape(const TCustomSysNode& holder, bool marks) {
    std::string result;
    for (int i = 0; i < holder.ChildCount(); ++i) {
        const TSysNode& child = *holder.GetChild(i);
        // Siblings are split by commas under a node and by spaces at the top level, as in
        // "A(B(C),D) E".
        if (i > 0) result += holder.AsNode() ? "," : " ";
        if (marks && !child.Info.Marked) result += "-";
        result += child.Info.ShortName;
        if (child.ChildCount() > 0) result += "(" + Shape(child, marks) + ")";
    }
    return result;
}

namespace {
template <typename Pred>
std::string NamesWhere(const TSysTree& tree, Pred pred) {
    std::string result;
    for (const TSysNode* node : tree.AllNodes()) {
        if (!pred(node->Info)) continue;
        if (!result.empty()) result += " ";
        result += node->Info.ShortName;
    }
    return result;
}
}  // namespace

std::string MarkedNames(const TSysTree& tree) {
    return NamesWhere(tree, [](const TSubsystemInfo& i) { return i.Marked; });
}
std::string FullyMarkedNames(const TSysTree& tree) {
    return NamesWhere(tree, [](const TSubsystemInfo& i) { return i.FullyMarked; });
}
std::string AllNodeNames(const TSysTree& tree) {
    return NamesWhere(tree, [](const TSubsystemInfo&) { return true; });
}

}  // namespace kor::test
