#include "ReplyDocument.h"

#include <sstream>

namespace zalt {

bool ReplyDocument::load(const QByteArray& bytes) {
    doc_.reset();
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

pugi::xml_node ReplyDocument::node(int i) const {
    if (i < 0) return {};
    pugi::xml_node n = doc_.first_child();
    for (; n && i > 0; --i)
        n = n.next_sibling();
    return n;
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
