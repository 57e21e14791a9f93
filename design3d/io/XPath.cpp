/*
 * Finds, creates and reads XML elements through short paths. A path is cut into steps, each step's
 * text becomes an axis, a name and attribute predicates, and a backtracking search looks for the
 * first chain of nodes that satisfies them all. Appending uses the same steps as a recipe for new
 * elements and checks the names before it changes the document. A search without a match gives
 * null, whereas malformed paths and failed additions throw XmlException.
 */
#include "XPath.h"

#include <tinyxml2.h>

#include <set>

namespace tinyxml2 {
namespace tixml2ex {

XmlException::~XmlException() = default;

const char *XmlException::what() const noexcept
{
    return std::logic_error::what();
}

namespace {

enum Axis { Child = 0, AnyChild = 1, Descendant = 2, Self = 3, Parent = 4 };

// One step of a path. Step 0 of a selection is the fixed starting node; the search and the
// appending begin at step 1.
struct XPathStep
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> predicates;
    // Used while parsing: 0 outside brackets, 1 after "[", 2 in the attribute name, 3 in the value
    // outside quotes, 4 inside quotes.
    int state = 0;
    int axis = Child;
    // The node now chosen for this step. The search resumes after it; null means begin with the
    // first candidate.
    XMLNode *current = nullptr;
};

using XPathSelection = std::vector<XPathStep>;

[[noreturn]] void illFormed()
{
    throw XmlException("ill formed XPath");
}

// Reads a step character by character. For "B[@Name='x']" the name collects B, "[" and "@" lead to
// state 2, "=" to 3, the quotes to 4 and back to 3, and "]" stores the pair (Name, x) and returns
// to 0.
XPathStep parseStep(const std::string &text)
{
    XPathStep step;
    std::string attribute;
    std::string value;
    for (const char c : text) {
        switch (c) {
        case '[':
            if (step.state != 0)
                illFormed();
            step.state = 1;
            break;
        case ']':
            if (step.state == 0)
                illFormed();
            // Brackets without "@" give no predicate. Emptying both buffers lets the next bracket
            // start fresh, as in "A[@x='1'][@y='2']".
            if (step.state >= 2) {
                step.predicates.emplace_back(attribute, value);
                attribute.clear();
                value.clear();
            }
            step.state = 0;
            break;
        case '@':
            if (step.state != 1)
                illFormed();
            step.state = 2;
            break;
        case '=':
            if (step.state != 2)
                illFormed();
            step.state = 3;
            break;
        case '\'':
            if (step.state == 3)
                step.state = 4;
            else if (step.state == 4)
                step.state = 3;
            else
                illFormed();
            break;
        case '.':
            if (step.state != 0)
                illFormed();
            // One dot is the node itself, a second makes it the parent, a third is an error.
            if (step.axis == Child)
                step.axis = Self;
            else if (step.axis == Self)
                step.axis = Parent;
            else
                illFormed();
            break;
        case '*':
            if (step.state != 0)
                illFormed();
            step.axis = AnyChild;
            break;
        case '/':
            if (step.state != 0 || step.axis != Child)
                illFormed();
            // The second slash of "//" arrives at the front of the step text, so "/A" here means
            // an A at any depth.
            step.axis = Descendant;
            break;
        default:
            switch (step.state) {
            case 0:
                step.name += c;
                break;
            case 2:
                attribute += c;
                break;
            case 3:
            case 4:
                value += c;
                break;
            default:
                break; // a position number or other text inside brackets
            }
        }
    }
    // A predicate whose "]" never comes is dropped.
    return step;
}

// Gives step 0 its node and parses the rest as text, without looking whether those steps match
// anything. The result holds at least one step.
XPathSelection split(XMLNode *start, const std::string &path)
{
    if (!start || path.empty())
        throw XmlException("null element");
    XPathSelection selection;
    std::string::size_type pos = 0;
    // A single leading slash names the document element. For "/Root/A" end is 5, the first step is
    // "Root", and the loop below goes on from the slash at 5. "//A" fails this test and searches
    // below the start node instead.
    if (path.size() >= 2 && path[0] == '/' && path[1] != '/') {
        const std::string::size_type end = path.find('/', 1);
        XPathStep first = parseStep(path.substr(1, end == std::string::npos ? std::string::npos : end - 1));
        XMLDocument *document = start->GetDocument();
        XMLElement *root = document ? document->FirstChildElement() : nullptr;
        if (root && !first.name.empty() && first.name != root->Name())
            throw XmlException("document element name mismatch");
        // Null for a document without elements, in which case the search finds nothing.
        first.current = root;
        selection.push_back(std::move(first));
        if (end == std::string::npos)
            return selection;
        pos = end;
    } else {
        XPathStep self;
        self.current = start;
        selection.push_back(std::move(self));
    }
    for (;;) {
        std::string::size_type i = pos;
        if (i < path.size() && path[i] == '/')
            ++i;
        // Looking from i + 1 keeps the second slash of "//" inside the step. In "A//B" the first
        // round takes "A" with next at 1; the second has i at 2, looks from 3 and takes "/B".
        const std::string::size_type next = path.find('/', i + 1);
        selection.push_back(parseStep(path.substr(i, next == std::string::npos ? std::string::npos : next - i)));
        if (next == std::string::npos)
            break;
        pos = next;
    }
    return selection;
}

// The element after `node` in document order, without leaving `root`'s subtree.
XMLElement *nextInSubtree(XMLNode *node, const XMLNode *root)
{
    // Down first, then across, then up until a sibling turns up. Reaching the root ends the walk
    // before the root's own siblings are looked at.
    if (XMLElement *child = node->FirstChildElement())
        return child;
    while (node && node != root) {
        if (XMLElement *sibling = node->NextSiblingElement())
            return sibling;
        node = node->Parent();
    }
    return nullptr;
}

// The candidate after `previous` (the first one when null) for the step below `context`.
XMLNode *nextCandidate(const XPathStep &step, XMLNode *context, XMLNode *previous)
{
    switch (step.axis) {
    case Child:
        // A trailing slash, as in "A/", leaves an empty last step, which matches nothing.
        if (step.name.empty())
            return nullptr;
        return previous ? previous->NextSiblingElement(step.name.c_str())
                        : context->FirstChildElement(step.name.c_str());
    case AnyChild:
        return previous ? previous->NextSiblingElement() : context->FirstChildElement();
    case Descendant:
        // The context doubles as the root of the walk, so its descendants are searched but not the
        // context itself.
        for (XMLElement *e = nextInSubtree(previous ? previous : context, context); e;
             e = nextInSubtree(e, context)) {
            if (step.name == e->Name())
                return e;
        }
        return nullptr;
    case Self:
        // This axis and the parent axis offer a single candidate, so asking again after it ends
        // the step.
        return previous ? nullptr : context;
    case Parent:
        if (previous)
            return nullptr;
        // The parent of the document element is the document, which is no element, so ".." from
        // there matches nothing.
        return context->Parent() && context->Parent()->ToElement() ? context->Parent() : nullptr;
    default:
        return nullptr;
    }
}

bool predicatesHold(const XPathStep &step, const XMLNode *candidate)
{
    if (step.predicates.empty())
        return true;
    // The document node can become a candidate through ".", and it has no attributes to compare.
    const XMLElement *element = candidate->ToElement();
    if (!element)
        return false;
    for (const auto &[name, value] : step.predicates) {
        const char *text = element->Attribute(name.c_str());
        // An empty value asks just for presence: "[@Name]" accepts an element with a Name of
        // whatever content.
        if (!text || (!value.empty() && value != text))
            return false;
    }
    return true;
}

// Depth-first with backtracking, kept iterative: a long path is no deep recursion. What is
// left of a path from a node does not depend on how the node was reached, so a (step, node)
// that failed once is never tried again: "//a//a//a//b" over nested a's is no longer
// exponential in the number of steps.
XMLElement *evaluate(XPathSelection &selection)
{
    if (selection.empty())
        throw XmlException("selection xpath is empty - logic error");
    if (!selection.front().current)
        return nullptr;
    const std::size_t last = selection.size() - 1;
    // Reached for a path such as "/Root", where the start step is already the answer.
    if (last == 0)
        return selection.front().current->ToElement();
    std::set<std::pair<std::size_t, const XMLNode *>> failed; // steps k.. cannot follow the node
    std::size_t k = 1;
    selection[k].current = nullptr;
    while (k >= 1) {
        XPathStep &step = selection[k];
        const auto usable = [&](const XMLNode *candidate) {
            // A candidate for step k is the context of step k + 1, hence the key. The last step
            // has no successor to look up.
            return predicatesHold(step, candidate) && (k == last || !failed.count({k + 1, candidate}));
        };
        XMLNode *candidate = nextCandidate(step, selection[k - 1].current, step.current);
        while (candidate && !usable(candidate))
            candidate = nextCandidate(step, selection[k - 1].current, candidate);
        step.current = candidate;
        if (!candidate) {
            // All candidates under this context are used up, so step k - 1 resumes after its
            // current node. With "A/B" over two A's of which the first has no B, step 2 runs out,
            // {2, first A} is recorded, and step 1 moves on to the second A.
            failed.insert({k, selection[k - 1].current});
            --k;
            continue;
        }
        if (k == last)
            return candidate->ToElement();
        ++k;
        // The deeper step must start afresh: a position left from an earlier branch belongs to
        // another parent.
        selection[k].current = nullptr;
    }
    return nullptr;
}

// XML's Name: a letter, "_" or ":" (or any non-ASCII character) first, then those, digits,
// "-" and "."; nothing that ends a tag, quotes or spaces.
bool isXmlName(const std::string &name)
{
    if (name.empty())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
        const bool rest = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
        // So "a1" passes and "1a" does not.
        if (!(i == 0 ? start : rest))
            return false;
    }
    return true;
}

} // namespace

XMLElement *findElement(XMLNode *start, std::string path)
{
    if (!start || path.empty())
        return nullptr;
    XPathSelection selection = split(start, path);
    return evaluate(selection);
}

XMLElement *appendElement(XMLNode *start, const std::string &path, const AttributeList &attributes,
                          const std::string &text)
{
    const XPathSelection selection = split(start, path);
    // Every name goes into the saved file: one that XML does not allow would leave a
    // document that no reader can open. Checked before anything is added.
    for (std::size_t k = 1; k < selection.size(); ++k) {
        // Steps such as "." and "*" have no name; this loop and the one below pass over them, so
        // they create nothing.
        const XPathStep &step = selection[k];
        if (step.name.empty())
            continue;
        if (!isXmlName(step.name))
            throw XmlException("invalid element name");
        for (const auto &[name, value] : step.predicates)
            if (!isXmlName(name))
                throw XmlException("invalid attribute name");
    }
    for (const auto &[name, value] : attributes)
        if (!isXmlName(name))
            throw XmlException("invalid attribute name");
    XMLDocument *document = start->GetDocument();
    XMLNode *parent = start;
    XMLElement *first = nullptr;
    XMLElement *last = nullptr;
    for (std::size_t k = 1; k < selection.size(); ++k) {
        const XPathStep &step = selection[k];
        if (step.name.empty())
            continue;
        XMLElement *element = document->NewElement(step.name.c_str());
        for (const auto &[name, value] : step.predicates)
            element->SetAttribute(name.c_str(), value.c_str());
        // The new element goes behind the last child element, or in front of everything when there
        // is none; text that trails the elements stays behind it.
        XMLElement *lastChild = parent->LastChildElement();
        XMLNode *inserted = lastChild ? parent->InsertAfterChild(lastChild, element)
                                      : parent->InsertFirstChild(element);
        if (!inserted) {
            // This element was not attached, so deleting the first one below would not reach it.
            // The null sends control to the cleanup and the throw.
            document->DeleteNode(element);
            last = nullptr;
            break;
        }
        if (!first)
            first = element;
        // Each new element is the parent of the next, so "A/B" gives a B inside the new A.
        parent = last = element;
    }
    // Also true when no step had a name, as for ".", where there is nothing to delete.
    if (!last) {
        if (first)
            document->DeleteNode(first); // takes the elements made below it along
        throw XmlException("unable to append element");
    }
    // SetAttribute overwrites, so an entry here wins over a predicate of the same name on the last
    // step.
    for (const auto &[name, value] : attributes)
        last->SetAttribute(name.c_str(), value.c_str());
    if (!text.empty())
        last->SetText(text.c_str());
    return last;
}

XMLElement *findOrAppendElement(XMLNode *start, const std::string &path, const AttributeList &attributes,
                                const std::string &text)
{
    // A found element is returned as it is; the attributes and the text go to a new one only. A
    // null start or an empty path gives null here and then throws in the append.
    if (XMLElement *found = findElement(start, path))
        return found;
    return appendElement(start, path, attributes, text);
}

XMLElement *findOrCreateChild(XMLNode *parent, const char *name)
{
    if (!parent || !name)
        throw XmlException("null element");
    if (XMLElement *child = parent->FirstChildElement(name))
        return child;
    XMLElement *child = parent->GetDocument()->NewElement(name);
    parent->InsertEndChild(child);
    return child;
}

std::string getAttributeText(const XMLElement *element, const std::string &name, bool throwIfAbsent)
{
    if (!element)
        throw XmlException("null element");
    if (name.empty())
        throw XmlException("missing attribute name");
    const char *text = element->Attribute(name.c_str());
    // An attribute that is present but empty does not count as absent and returns an empty string
    // without throwing.
    if (!text) {
        if (throwIfAbsent)
            throw XmlException("attribute not present");
        return std::string();
    }
    return text;
}

} // namespace tixml2ex
} // namespace tinyxml2
