#include "qlprint/stock/templates.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "qlprint/length.h"

namespace {

constexpr double mm = points_per_mm;

// Lets a unique_ptr own the document, so each early return frees it. The nodes belong to the
// document and must not be used after it.
struct FreeDoc {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

bool named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// An absent attribute gives nullopt and an empty one an empty string; the callers treat the two
// differently. libxml2 returns a copy, which has to be released by xmlFree.
std::optional<std::string> attribute(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) return std::nullopt;
    std::string text = reinterpret_cast<const char*>(value);
    xmlFree(value);
    return text;
}

// A bad number in a template: the template is skipped with why.
struct BadTemplate {
    std::string why;
};

// A length as the database writes it: a number, then pt (also for a bare
// number), in, mm, cm or pc.
std::optional<double> template_length(const std::string& text) {
    const char* start = text.c_str();
    char* end = nullptr;
    // strtod sets errno on overflow but does not clear it on success, so an old value would look
    // like a fault.
    errno = 0;
    double number = std::strtod(start, &end);
    if (errno != 0 || !std::isfinite(number)) return std::nullopt;
    // An empty number is nought, as the database's own reader takes it:
    // a few of its files have x0="" or round="in".
    if (end == start) number = 0;
    // What follows the number is the unit: "2pc" leaves "pc" and gives 24 points. Only blanks at
    // the end are dropped, so "2 pc" is not a length.
    std::string unit(end);
    while (!unit.empty() && unit.back() == ' ')
        unit.pop_back();
    double scale = 0;
    if (unit.empty() || unit == "pt")
        scale = 1;
    else if (unit == "in")
        scale = points_per_inch;
    else if (unit == "mm")
        scale = mm;
    else if (unit == "cm")
        scale = 10 * mm;
    else if (unit == "pc")
        scale = 12;
    else
        return std::nullopt;
    const double points = number * scale;
    // The limit holds for both signs. A negative length passes here, and the callers refuse it.
    if (std::abs(points) > max_length_points) return std::nullopt;
    return points;
}

double length_of(const xmlNode* node, const char* name, std::optional<double> otherwise = {}) {
    const auto text = attribute(node, name);
    if (!text) {
        // The default stands in only for an attribute that is absent; one that is there but
        // malformed or negative still throws.
        if (otherwise) return *otherwise;
        throw BadTemplate{std::string("no ") + name};
    }
    const auto points = template_length(*text);
    if (!points) throw BadTemplate{std::string(name) + " \"" + *text + "\" is not a length"};
    if (*points < 0) throw BadTemplate{std::string(name) + " \"" + *text + "\" is negative"};
    return *points;
}

// The number must fill the whole attribute, so "4x" is refused, as are "0" and "101".
int count_of(const xmlNode* node, const char* name) {
    const auto text = attribute(node, name);
    if (!text) throw BadTemplate{std::string("no ") + name};
    char* end = nullptr;
    errno = 0;
    const long count = std::strtol(text->c_str(), &end, 10);
    if (end == text->c_str() || *end != '\0' || errno != 0 || count < 1 || count > 100)
        throw BadTemplate{std::string(name) + " \"" + *text + "\" is not a count of 1 to 100"};
    return static_cast<int>(count);
}

// The most layouts a template may have: real ones have up to four.
constexpr std::size_t most_layouts = 100;

void read_label(const xmlNode* label, Stock& stock) {
    if (named(label, "Label-rectangle")) {
        stock.shape = Shape::rectangle;
        stock.label_width = length_of(label, "width");
        stock.label_height = length_of(label, "height");
        stock.corner_radius = length_of(label, "round", 0.0);
    } else if (named(label, "Label-round")) {
        stock.shape = Shape::round;
        stock.label_width = stock.label_height = 2 * length_of(label, "radius");
    } else if (named(label, "Label-ellipse")) {
        stock.shape = Shape::ellipse;
        stock.label_width = length_of(label, "width");
        stock.label_height = length_of(label, "height");
    } else if (named(label, "Label-cd")) {
        stock.shape = Shape::cd;
        stock.disc_radius = length_of(label, "radius");
        stock.hole_radius = length_of(label, "hole");
        // A disc cut straight at the sides (or top and bottom) is narrower.
        stock.label_width = length_of(label, "width", 2 * stock.disc_radius);
        stock.label_height = length_of(label, "height", 2 * stock.disc_radius);
    } else { // Label-continuous
        stock.shape = Shape::continuous;
        stock.label_width = length_of(label, "width");
        stock.min_length = length_of(label, "min_height", 0.0);
        stock.max_length = length_of(label, "max_height", max_length_points);
        stock.label_height = length_of(label, "default_height", stock.min_length);
    }
    for (const xmlNode* child = label->children; child; child = child->next) {
        if (named(child, "Markup-margin")) {
            // One size all round, or one across and one down: the larger holds.
            const double size = length_of(child, "size", 0.0);
            stock.margin = std::max({stock.margin, size, length_of(child, "x_size", 0.0),
                                     length_of(child, "y_size", 0.0)});
        } else if (named(child, "Layout")) {
            if (stock.grids.size() == most_layouts)
                throw BadTemplate{"more than " + std::to_string(most_layouts) + " layouts"};
            Grid grid;
            grid.columns = count_of(child, "nx");
            grid.rows = count_of(child, "ny");
            grid.left = length_of(child, "x0", 0.0);
            grid.top = length_of(child, "y0", 0.0);
            grid.pitch_x = length_of(child, "dx", 0.0);
            grid.pitch_y = length_of(child, "dy", 0.0);
            // A layout listed twice (both halves of a folded card, printed
            // as one) is one layout, not labels on top of each other.
            const auto same = [&](const Grid& g) {
                return g.columns == grid.columns && g.rows == grid.rows && g.left == grid.left &&
                       g.top == grid.top && g.pitch_x == grid.pitch_x && g.pitch_y == grid.pitch_y;
            };
            if (std::none_of(stock.grids.begin(), stock.grids.end(), same))
                stock.grids.push_back(grid);
        }
    }
    if (const std::string problem = label_problem(stock); !problem.empty())
        throw BadTemplate{problem};
}

// Keep this list in step with the branches of read_label: a kind added only here would be read as
// a continuous label.
bool is_label(const xmlNode* node) {
    return named(node, "Label-rectangle") || named(node, "Label-round") ||
           named(node, "Label-ellipse") || named(node, "Label-cd") ||
           named(node, "Label-continuous");
}

// One <Template>: into stock, or BadTemplate.
void read_template(const xmlNode* node, const std::string& path,
                   const std::vector<PaperSize>& papers, Stock& stock) {
    const auto brand = attribute(node, "brand"), part = attribute(node, "part");
    // The brand may be empty but must be there; the part must have some text, as it is half of the
    // key a stock is found by.
    if (!brand || !part || part->empty()) throw BadTemplate{"no brand or part"};
    stock.brand = *brand;
    stock.part = *part;
    // Set before anything below can throw, so that the message about a bad template can quote its
    // name.
    stock.name = brand->empty() ? *part : *brand + " " + *part;
    stock.source = path;
    if (const auto equiv = attribute(node, "equiv")) {
        // For now this is the part as the file writes it; resolving the alias replaces it with the
        // target's full name. Page, label and grids keep their defaults until then.
        stock.alias_of = *equiv;
        return;
    }
    const auto description = attribute(node, "_description");
    stock.description = description ? *description : attribute(node, "description").value_or("");
    const std::string size = attribute(node, "size").value_or("");
    if (size == "Other" || size == "roll" || size.empty()) {
        stock.page_name = "custom";
        stock.page_width = length_of(node, "width");
        // A roll may leave out its height, which then is 0; the width is required.
        stock.page_height = length_of(node, "height", 0.0);
    } else {
        // The loop does not stop at a match, so the last paper with this id wins. If none matches,
        // page_name is still empty, which the check after it relies on.
        for (const PaperSize& paper : papers)
            if (paper.id == size) {
                stock.page_name = paper.id == "US-Letter" ? "Letter" : paper.id;
                stock.page_width = paper.width;
                stock.page_height = paper.height;
            }
        if (stock.page_name.empty()) throw BadTemplate{"the paper \"" + size + "\" is not known"};
    }
    int labels = 0;
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (is_label(child)) {
            // A second label only marks the stock as refused; the size and grids of the first
            // stay, and Meta elements after it are still read.
            if (++labels > 1) {
                // Two kinds of label on one sheet: qlprint has one text a label.
                stock.refused =
                    "it has labels of two shapes on a sheet, which qlprint does not print";
                continue;
            }
            read_label(child, stock);
        } else if (named(child, "Meta")) {
            // Categories from several Meta elements are joined by one blank.
            if (const auto category = attribute(child, "category"))
                stock.categories += (stock.categories.empty() ? "" : " ") + *category;
            if (attribute(child, "print").value_or("") == "mirrored") stock.mirrored = true;
        }
    }
    if (labels == 0) throw BadTemplate{"no label"};
    if (stock.shape == Shape::continuous) {
        // The roll is as wide as the label; the page is each label's own.
        stock.page_width = std::max(stock.page_width, stock.label_width);
        stock.page_height = 0;
    }
    // Asked last, when page, label and grids are complete, and only if no reason is set yet, so
    // the one about two shapes is not overwritten.
    if (stock.refused.empty()) stock.refused = stock_problem(stock);
}

// Built on the first call and kept to the end of the program, so the reference stays valid.
const std::vector<PaperSize>& fallback_papers() {
    static const std::vector<PaperSize> papers = {
        {"A4", "A4", 210 * mm, 297 * mm},
        {"US-Letter", "US Letter", 8.5 * points_per_inch, 11 * points_per_inch},
    };
    return papers;
}

} // namespace

std::string label_problem(const Stock& stock) {
    if (stock.shape == Shape::cd && !(stock.hole_radius < stock.disc_radius))
        return "the hole is not smaller than the disc";
    if (stock.shape == Shape::continuous && !(stock.max_length >= stock.min_length))
        return "max_height is less than min_height";
    if (stock.grids.empty()) return "no Layout";
    if (!((stock.label_width > 0 && stock.label_height > 0) || stock.shape == Shape::continuous))
        return "the label has no size";
    return "";
}

TemplateFile parse_template_file(std::string_view text, const std::string& path,
                                 const std::vector<PaperSize>& papers) {
    TemplateFile file;
    // No network, no DTD loaded, entities left unexpanded, no messages of
    // the parser's own on stderr.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    // The parse has a context of its own so that its last error can be read afterwards.
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxt*)> context(xmlNewParserCtxt(),
                                                                     xmlFreeParserCtxt);
    if (!context) {
        file.error = "out of memory";
        return file;
    }
    std::unique_ptr<xmlDoc, FreeDoc> doc(xmlCtxtReadMemory(
        context.get(), text.data(), static_cast<int>(text.size()), nullptr, nullptr, options));
    // The error belongs to the context, so its message is copied while the context is alive. An
    // error refuses the file even when libxml2 still built a document; a mere warning does not.
    const xmlError* error = xmlCtxtGetLastError(context.get());
    if (!doc || (error && error->level >= XML_ERR_ERROR)) {
        std::string message = error && error->message ? error->message : "not XML";
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        file.error = "not well-formed XML at line " + std::to_string(error ? error->line : 0) +
                     ": " + message;
        return file;
    }
    if (doc->intSubset || doc->extSubset) {
        file.error = "it has a document type declaration, which template files never have";
        return file;
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || !named(root, "Glabels-templates")) {
        file.error = "it is not a template file (its root is not Glabels-templates)";
        return file;
    }
    // The two fallback papers replace an empty list and are not added to a list that has entries.
    // With them alone, a template on any other named paper is skipped.
    const std::vector<PaperSize>& known = papers.empty() ? fallback_papers() : papers;
    for (const xmlNode* node = root->children; node; node = node->next) {
        if (!named(node, "Template")) continue;
        // Fresh for each template, and declared outside the try so that the handler can still read
        // the name.
        Stock stock;
        try {
            read_template(node, path, known, stock);
            file.stocks.push_back(std::move(stock));
        } catch (const BadTemplate& bad) {
            // Each bad template is counted but only the first is described: three bad ones give
            // skipped 3 and the reason of the first.
            if (file.skipped++ == 0)
                file.problem = "template " +
                               (stock.name.empty() ? "at line " + std::to_string(node->line)
                                                   : "\"" + stock.name + "\"") +
                               ": " + bad.why;
        }
    }
    return file;
}

// A document that cannot be read gives an empty list and a bad entry is passed over, both without
// a message. The caller goes on to the next file as long as the list is empty.
std::vector<PaperSize> parse_paper_sizes(std::string_view text) {
    std::vector<PaperSize> papers;
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    std::unique_ptr<xmlDoc, FreeDoc> doc(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, options));
    if (!doc || doc->intSubset) return papers;
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root) return papers;
    for (const xmlNode* node = root->children; node; node = node->next) {
        if (!named(node, "Paper-size")) continue;
        const auto id = attribute(node, "id"), width = attribute(node, "width"),
                   height = attribute(node, "height");
        if (!id || !width || !height) continue;
        const auto w = template_length(*width), h = template_length(*height);
        // template_length lets zero and negative lengths through, so they are refused here.
        if (!w || !h || *w <= 0 || *h <= 0) continue;
        // A paper without a _name goes by its id.
        papers.push_back({*id, attribute(node, "_name").value_or(*id), *w, *h});
    }
    return papers;
}
