#include "ReplyDocument.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <unordered_map>

namespace zalt {

namespace {

// The reply documents alive, by their document node, so that a read by index finds the cursor
// of the node's document; one lock guards the list and every cursor. Never destroyed, so that
// a document that outlives the others at exit still finds them.
std::mutex& documentsLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
std::unordered_map<const void*, ReplyDocument*>& documents() {
    static auto* alive = new std::unordered_map<const void*, ReplyDocument*>;
    return *alive;
}

// From `from`, child `fromIndex` of its parent, to child `index`; null past either end.
pugi::xml_node walk(pugi::xml_node from, int fromIndex, int index) {
    for (; from && fromIndex < index; ++fromIndex)
        from = from.next_sibling();
    for (; from && fromIndex > index; --fromIndex)
        from = from.previous_sibling();
    return from;
}

} // namespace

// The document node lives inside doc_, so its address stays the document's for its whole life.
ReplyDocument::ReplyDocument() {
    const std::lock_guard lock(documentsLock());
    documents().emplace(doc_.internal_object(), this);
}

ReplyDocument::~ReplyDocument() {
    const std::lock_guard lock(documentsLock());
    documents().erase(doc_.internal_object());
}

ReplyDocument::ReplyDocument(ReplyDocument&& other) : ReplyDocument() {
    *this = std::move(other);
}

ReplyDocument& ReplyDocument::operator=(ReplyDocument&& other) {
    if (this == &other) return *this;
    forgetRows();
    other.forgetRows();
    doc_ = std::move(other.doc_);
    return *this;
}

void ReplyDocument::forgetRows() {
    const std::lock_guard lock(documentsLock());
    cursor_ = RowCursor{};
}

void ReplyDocument::clear() {
    forgetRows();
    doc_.reset();
}

bool ReplyDocument::load(const QByteArray& bytes) {
    clear();
    const pugi::xml_parse_result result = doc_.load_buffer(
        bytes.constData(), static_cast<size_t>(bytes.size()), pugi::parse_default | pugi::parse_declaration);
    if (!result || !doc_.document_element()) {
        doc_.reset();
        return false;
    }
    return true;
}

QString ReplyDocument::xml() const {
    if (isEmpty()) return {};
    std::ostringstream out;
    doc_.save(out, "", pugi::format_raw);
    return QString::fromStdString(out.str());
}

bool ReplyDocument::isServerReply() const {
    const pugi::xml_node element = root();
    if (std::strcmp(element.name(), "xml") == 0)
        return std::strcmp(element.attribute("xmlns:rs").value(), "urn:schemas-microsoft-com:rowset") == 0 &&
               std::strcmp(element.attribute("xmlns:z").value(), "#RowsetSchema") == 0 &&
               element.child("rs:data");
    const pugi::xml_attribute command = element.first_attribute();
    return node(0).type() == pugi::node_declaration && node(1) == element &&
           std::strcmp(element.name(), "PRINCIPAL") == 0 && std::strcmp(command.name(), "COMANDO") == 0 &&
           command.next_attribute();
}

// Walked without the cursor: a read of node 1 between two rows must not move it off the rows.
pugi::xml_node ReplyDocument::node(int i) const {
    return i < 0 ? pugi::xml_node() : walk(doc_.first_child(), 0, i);
}

QString ReplyDocument::status() const {
    const pugi::xml_node element = node(1);
    const pugi::xml_attribute first = element.first_attribute();
    return first ? QString::fromUtf8(first.next_attribute().value()) : QString();
}

QString ReplyDocument::versionStatus() const {
    return QString::fromUtf8(
        node(1)
            .find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; })
            .first_attribute()
            .value());
}

pugi::xml_node ReplyDocument::selectSingleNode(const char* path) const {
    return doc_.select_node(path).node();
}

std::vector<pugi::xml_node> ReplyDocument::selectNodes(const char* path) const {
    std::vector<pugi::xml_node> nodes;
    pugi::xpath_node_set found = doc_.select_nodes(path);
    found.sort();
    for (const pugi::xpath_node& n : found)
        nodes.push_back(n.node());
    return nodes;
}

std::vector<pugi::xml_node> ReplyDocument::recordsetRows() const {
    return elementChildren(selectSingleNode("xml/rs:data"));
}

pugi::xml_node childAt(const pugi::xml_node& parent, int index) {
    if (index < 0) return {};
    const std::lock_guard lock(documentsLock());
    const auto found = documents().find(parent.root().internal_object());
    if (found == documents().end()) return walk(parent.first_child(), 0, index);

    // From the first child or from the cursor, whichever is nearer.
    ReplyDocument::RowCursor& cursor = found->second->cursor_;
    const bool fromCursor = cursor.parent == parent && std::abs(index - cursor.index) < index;
    const pugi::xml_node child =
        fromCursor ? walk(cursor.child, cursor.index, index) : walk(parent.first_child(), 0, index);
    if (child) cursor = {parent, child, index};
    return child;
}

QString attr(const pugi::xml_node& node, const char* name) {
    return QString::fromUtf8(node.attribute(name).value());
}

std::vector<pugi::xml_node> elementChildren(const pugi::xml_node& node) {
    std::vector<pugi::xml_node> children;
    for (const pugi::xml_node& child : node.children())
        if (child.type() == pugi::node_element) children.push_back(child);
    return children;
}

} // namespace zalt
