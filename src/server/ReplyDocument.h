#pragma once
// The reply document: one XML document a request loads, on pugixml (attribute order kept,
// the XML declaration kept as node 0). The shapes our server writes:
//  - recordset: root "xml" declaring the rowset namespaces rs and z; rows are the children of
//    "xml/rs:data", fields their attributes;
//  - status document: node 0 the declaration, node 1 the root element PRINCIPAL whose first
//    attribute is COMANDO and second "OK" or the server's message; rows are its children.
//    Every refusal is one, whatever the command;
//  - version reply: a status document whose status is the first attribute of node 1's first child.
// isServerReply tells these shapes from any other well-formed document (a proxy's XHTML sign-in
// or error page, another XML), which is no reply of ours.
// An empty document (nothing loaded) means the request failed.
// The tree is changed only by load and clear: its nodes are read, never edited.
#include <QString>
#include <pugixml.hpp>
#include <vector>

namespace zalt {

class ReplyDocument {
public:
    ReplyDocument();
    ~ReplyDocument();
    ReplyDocument(ReplyDocument&& other);
    ReplyDocument& operator=(ReplyDocument&& other);

    // Parses bytes (UTF-8); false and an empty document when they are not well-formed XML
    // or hold no element.
    bool load(const QByteArray& bytes);
    void clear();
    bool isEmpty() const { return !doc_.first_child(); }
    QString xml() const; // the document's XML text; empty for an empty document

    // True when the document has the shape of a recordset or status document (above). Looks only
    // at the first nodes, the root element, its first attributes and its children.
    bool isServerReply() const;

    // Child node i of the document (0: the declaration of a status document).
    pugi::xml_node node(int i) const;
    pugi::xml_node root() const { return doc_.document_element(); }
    // The status of a status document: the text of node 1's second attribute ("" if none).
    QString status() const;
    // The status of the version reply: first attribute of node 1's first child element.
    QString versionStatus() const;
    // "xml/rs:data", "PRINCIPAL" ...: the first node the path matches (names as written).
    pugi::xml_node selectSingleNode(const char* path) const;
    // "//ITEM", "//PARCELA": every node the path matches, in document order.
    std::vector<pugi::xml_node> selectNodes(const char* path) const;
    // Rows of a recordset: the element children of "xml/rs:data" (empty when none).
    std::vector<pugi::xml_node> recordsetRows() const;

    const pugi::xml_document& doc() const { return doc_; }

private:
    friend pugi::xml_node childAt(const pugi::xml_node& parent, int index);

    // Where the last read by index stopped: child `index` of `parent` is `child`.
    struct RowCursor {
        pugi::xml_node parent; // null: nothing read since the document was loaded
        pugi::xml_node child;
        int index = 0;
    };
    void forgetRows();

    pugi::xml_document doc_;
    RowCursor cursor_;
};

// Child `index` of a node, every kind of child node counted; null for a negative index or one
// past the last child. In a reply document, children read by index one after another (forward,
// back, or the same one again) cost the same whatever the index: the document keeps where the
// last read stopped until it is loaded, cleared, moved or destroyed. Any other node is walked
// from its first child.
pugi::xml_node childAt(const pugi::xml_node& parent, int index);

// Attribute text as QString (UTF-8 decoded); "" when absent.
QString attr(const pugi::xml_node& node, const char* name);
// Element children of a node, in order (text and comment nodes skipped).
std::vector<pugi::xml_node> elementChildren(const pugi::xml_node& node);

} // namespace zalt
