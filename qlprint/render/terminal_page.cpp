#include "qlprint/render/terminal_page.h"

#include <algorithm>
#include <bit>
#include <chafa.h>
#include <memory>

namespace {

// Terminals that take sixels keep a picture to about 1000 x 1000 pixels
// by default and drop what lies beyond.
constexpr int most_sixel_pixels = 1000;
// A kitty picture goes over the line as raw pixels: 4 bytes each.
constexpr int most_kitty_pixels = 2000;

struct ChafaUnref {
    void operator()(ChafaTermInfo* p) const { chafa_term_info_unref(p); }
    void operator()(ChafaCanvasConfig* p) const { chafa_canvas_config_unref(p); }
    void operator()(ChafaCanvas* p) const { chafa_canvas_unref(p); }
    void operator()(ChafaSymbolMap* p) const { chafa_symbol_map_unref(p); }
};
template <typename T> using Chafa = std::unique_ptr<T, ChafaUnref>;

// What libchafa's terminal database makes of the environment.
Chafa<ChafaTermInfo> detect(const std::vector<std::string>& environment) {
    std::vector<gchar*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<gchar*>(entry.c_str()));
    envp.push_back(nullptr);
    return Chafa<ChafaTermInfo>(chafa_term_db_detect(chafa_term_db_get_default(), envp.data()));
}

std::string variable(const std::vector<std::string>& environment, const std::string& name) {
    for (const std::string& entry : environment)
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
            entry[name.size()] == '=')
            return entry.substr(name.size() + 1);
    return "";
}

// The symbols a cell may hold. Half blocks and quadrants are in every
// terminal's fonts; sextants only in terminals known to draw them
// themselves.
ChafaSymbolTags symbol_tags(const std::vector<std::string>& environment) {
    auto tags = static_cast<unsigned>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                      CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_QUAD);
    const std::string term = variable(environment, "TERM");
    const std::string program = variable(environment, "TERM_PROGRAM");
    if (term == "xterm-kitty" || term.starts_with("foot") || program == "WezTerm")
        tags |= CHAFA_SYMBOL_TAG_SEXTANT;
    return static_cast<ChafaSymbolTags>(tags);
}

// The colours the terminal takes, as its database entry says.
ChafaCanvasMode canvas_mode(const ChafaTermInfo* info) {
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
        return CHAFA_CANVAS_MODE_TRUECOLOR;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
        return CHAFA_CANVAS_MODE_INDEXED_240;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16))
        return CHAFA_CANVAS_MODE_INDEXED_16;
    return CHAFA_CANVAS_MODE_FGBG_BGFG;
}

// The cells the picture may take: the room, and for pixels what the
// terminal keeps of a picture.
void usable_cells(const TerminalScreen& screen, int& columns, int& rows) {
    columns = std::max(1, screen.columns);
    rows = std::max(1, screen.rows);
    if (screen.kind == ShowKind::symbols) return;
    const int most = screen.kind == ShowKind::sixels ? most_sixel_pixels : most_kitty_pixels;
    columns = std::clamp(most / std::max(1, screen.cell_width), 1, columns);
    rows = std::clamp(most / std::max(1, screen.cell_height), 1, rows);
}

} // namespace

ShowKind picture_kind(ShowKind asked, bool sixels, const std::vector<std::string>& environment) {
    if (asked != ShowKind::automatic) return asked;
    const Chafa<ChafaTermInfo> info = detect(environment);
    if (chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
        return ShowKind::kitty;
    if (sixels || chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_BEGIN_SIXELS))
        return ShowKind::sixels;
    return ShowKind::symbols;
}

PixelRoom picture_room(const TerminalScreen& screen) {
    int columns = 0, rows = 0;
    usable_cells(screen, columns, rows);
    return {columns * std::max(1, screen.cell_width), rows * std::max(1, screen.cell_height)};
}

TerminalPicture terminal_page(const PagePicture& picture, const TerminalScreen& screen) {
    if (picture.width <= 0 || picture.height <= 0) return {};
    int columns = 0, rows = 0;
    usable_cells(screen, columns, rows);
    const int cell_width = std::max(1, screen.cell_width);
    const int cell_height = std::max(1, screen.cell_height);
    gint width = columns, height = rows;
    chafa_calc_canvas_geometry(picture.width, picture.height, &width, &height,
                               static_cast<gfloat>(cell_width) / cell_height, TRUE, FALSE);

    const Chafa<ChafaTermInfo> info = detect(screen.environment);
    Chafa<ChafaCanvasConfig> config(chafa_canvas_config_new());
    chafa_canvas_config_set_geometry(config.get(), width, height);
    chafa_canvas_config_set_cell_geometry(config.get(), cell_width, cell_height);
    chafa_canvas_config_set_canvas_mode(config.get(), canvas_mode(info.get()));
    chafa_canvas_config_set_pixel_mode(config.get(),
                                       screen.kind == ShowKind::sixels  ? CHAFA_PIXEL_MODE_SIXELS
                                       : screen.kind == ShowKind::kitty ? CHAFA_PIXEL_MODE_KITTY
                                                                        : CHAFA_PIXEL_MODE_SYMBOLS);
    const Chafa<ChafaSymbolMap> symbols(chafa_symbol_map_new());
    chafa_symbol_map_add_by_tags(symbols.get(), symbol_tags(screen.environment));
    chafa_canvas_config_set_symbol_map(config.get(), symbols.get());

    const Chafa<ChafaCanvas> canvas(chafa_canvas_new(config.get()));
    // Each pixel one 32-bit word of alpha, red, green and blue, as cairo has it.
    const ChafaPixelType order = std::endian::native == std::endian::little
                                     ? CHAFA_PIXEL_BGRA8_PREMULTIPLIED
                                     : CHAFA_PIXEL_ARGB8_PREMULTIPLIED;
    chafa_canvas_draw_all_pixels(canvas.get(), order,
                                 reinterpret_cast<const guint8*>(picture.pixels.data()),
                                 picture.width, picture.height, 4 * picture.width);
    // A kind the terminal's entry lacks is drawn with the sequences most
    // terminals of that kind take.
    const Chafa<ChafaTermInfo> fallback(
        chafa_term_db_get_fallback_info(chafa_term_db_get_default()));
    chafa_term_info_supplement(info.get(), fallback.get());
    GString* drawn = chafa_canvas_print(canvas.get(), info.get());
    TerminalPicture result;
    result.bytes.assign(drawn->str, drawn->len);
    g_string_free(drawn, TRUE);
    result.bytes += "\x1b[0m\n";
    result.rows = height;
    return result;
}
