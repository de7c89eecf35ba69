#include "ui/backend/TextEngine.hpp"

#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <malloc.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "foundation/Utf8.hpp"

namespace ui::backend {
namespace {

// Only these files take part, so output never depends on what else a machine has installed.
constexpr std::array<std::string_view, 7> fontFileNames = {
    "JetBrainsMono-Regular.ttf", "JetBrainsMono-Medium.ttf", "JetBrainsMono-SemiBold.ttf",
    "JetBrainsMono-Bold.ttf",    "JetBrainsMono-ExtraBold.ttf", "DejaVuSansMono.ttf",
    "DejaVuSansMono-Bold.ttf",
};

// Where Debian's fonts-jetbrains-mono and fonts-dejavu-core install them.
constexpr std::array<std::string_view, 2> debianFontDirs = {
    "/usr/share/fonts/truetype/jetbrains-mono", "/usr/share/fonts/truetype/dejavu"};
// Searched (a few levels deep) for files still missing, for systems that lay fonts out otherwise.
// Plain directories: fontconfig's own lookup would read the user's configuration, which may be
// anything (FONTCONFIG_FILE=/dev/urandom makes it read forever).
constexpr std::array<std::string_view, 2> systemFontRoots = {"/usr/share/fonts", "/usr/local/share/fonts"};
constexpr int systemFontDepth = 3;

// Every style is shaped at this one pixel size and scaled to its own: Pango 1.50 keeps a font
// pattern per size and weight and starts two threads for each new one (matching and sorting),
// so styles of many sizes, measured and then drawn at a device scale, started some 80 threads.
// One size leaves one pattern per weight. At 40 pixels both fonts' advances are whole Pango
// units (JetBrains Mono's 600/1000 em, DejaVu Sans Mono's 1233/2048 em), so widths stay exact.
constexpr double shapingSize = 40;
// Tracking beyond this many ems per character could overflow Pango's integer units on a
// 16 KiB line; no sensible text comes near it.
constexpr double maxTrackingEms = 2;

constexpr std::size_t cacheLimit = 1024;
constexpr std::size_t shapedLimit = 256;  // layouts hold glyph strings: a few kilobytes each
// Longer text is cut before shaping: no widget text comes near it, and it bounds the work and
// the cache's memory for hostile input.
constexpr std::size_t maxTextBytes = 16384;
constexpr std::string_view ellipsis = "\u2026";

std::vector<std::string> locateFontFiles() {
    std::array<std::string, fontFileNames.size()> found;
    auto missing = [&] { return std::ranges::any_of(found, [](const std::string& f) { return f.empty(); }); };
    auto offer = [&](const std::filesystem::path& p) {
        for (std::size_t i = 0; i < fontFileNames.size(); ++i) {
            std::error_code ec;
            if (found[i].empty() && p.filename() == fontFileNames[i] && std::filesystem::is_regular_file(p, ec))
                found[i] = p.string();
        }
    };
    auto offerDir = [&](const std::filesystem::path& dir) {
        for (auto name : fontFileNames) offer(dir / name);
    };
    // An explicit directory wins (a checkout carrying its own copies, or a non-Debian system).
    if (const char* dir = std::getenv("ORVAX_FONT_DIR"); dir && *dir) offerDir(dir);
    for (auto dir : debianFontDirs) offerDir(dir);
    for (auto root : systemFontRoots) {
        if (!missing()) break;
        std::error_code ec;
        std::filesystem::recursive_directory_iterator it(root, std::filesystem::directory_options::skip_permission_denied, ec),
            end;
        for (; !ec && it != end; it.increment(ec)) {
            if (it.depth() >= systemFontDepth) it.disable_recursion_pending();
            offer(it->path());
        }
    }
    std::vector<std::string> files;
    for (auto& f : found)
        if (!f.empty()) files.push_back(f);
    return files;
}

PangoWeight pangoWeight(FontWeight w) {
    switch (w) {
        case FontWeight::ultraLight:
        case FontWeight::thin:
        case FontWeight::light:
        case FontWeight::regular: return PANGO_WEIGHT_NORMAL;  // we load nothing lighter than 400
        case FontWeight::medium: return PANGO_WEIGHT_MEDIUM;
        case FontWeight::semibold: return PANGO_WEIGHT_SEMIBOLD;
        case FontWeight::bold: return PANGO_WEIGHT_BOLD;
        case FontWeight::heavy:
        case FontWeight::black: return PANGO_WEIGHT_ULTRABOLD;  // 800, our heaviest face
    }
    return PANGO_WEIGHT_NORMAL;
}

void applyFontOptions(PangoContext* ctx) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(ctx, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(ctx, FALSE);
}

bool usable(double v) { return std::isfinite(v); }

std::string validUtf8(std::string_view text) {
    return foundation::utf8::makeValid(foundation::utf8::truncated(text, maxTextBytes));
}

std::string_view rtrimSpaces(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Points of a style per Pango unit of its layout at the shaping size.
double pointsPerUnit(const TextStyle& style) { return style.font.size / shapingSize / PANGO_SCALE; }

// GLib's fatal errors would end the process with a trap signal. The one a render can meet is
// Pango failing to start a worker thread when the address space is exhausted (a ulimit -v);
// that becomes a message and exit status 1.
void exitOnGLibError(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer) {
    std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, domain ? domain : "GLib",
                 message ? message : "fatal error");
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace

double roundUpToPixel(double v) { return std::ceil(v * 2 - 1e-6) / 2; }

TextEngine::TextEngine() : files_(locateFontFiles()) {
#ifdef M_ARENA_MAX
    // Each of Pango's short-lived workers would get a malloc arena of its own, 64 MiB of address
    // space apiece: under an address-space limit that starved fontconfig, which does not survive
    // a failed allocation. Nothing here allocates from many threads at once; one arena will do.
    mallopt(M_ARENA_MAX, 1);
#endif
    g_log_set_handler("GLib", static_cast<GLogLevelFlags>(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                      exitOnGLibError, nullptr);
    // Built from nothing: no configuration file, no font directory, no cache, no sysroot.
    FcConfig* config = FcConfigCreate();
    FcConfigSetSysRoot(config, nullptr);
    FcConfigSetRescanInterval(config, 0);
    for (const auto& f : files_) FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(f.c_str()));
    // Pango initialises fontconfig's default configuration on a thread of its own and waits for
    // it, and that would read FONTCONFIG_FILE, FONTCONFIG_PATH and the system's and user's
    // files, which can block forever. Ours, made the process's default first, leaves it nothing
    // to read (anything else in the process that asks fontconfig sees only our fonts too).
    FcConfigSetCurrent(config);
    fontMap_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_), config);
    FcConfigDestroy(config);  // the font map and fontconfig hold their own references
    context_ = pango_font_map_create_context(fontMap_);
    // A fixed language: shaping and font choice do not follow the user's locale.
    pango_context_set_language(context_, pango_language_from_string("en"));
    applyFontOptions(context_);
}

TextEngine::~TextEngine() {
    for (auto& [key, layout] : shaped_) g_object_unref(layout);
    g_object_unref(context_);
    g_object_unref(fontMap_);
}

PangoLayout* TextEngine::newLayout(std::string_view text, const TextStyle& style) const {
    PangoLayout* layout = pango_layout_new(context_);
    PangoFontDescription* desc = pango_font_description_new();
    const std::string families = std::string(primaryFamily) + "," + std::string(fallbackFamily);
    pango_font_description_set_family(desc, families.c_str());
    pango_font_description_set_weight(desc, pangoWeight(style.font.weight));
    pango_font_description_set_absolute_size(desc, shapingSize * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    if (style.tracking != 0 && usable(style.tracking) && style.font.size > 0) {
        const double ems = std::clamp(style.tracking / style.font.size, -maxTrackingEms, maxTrackingEms);
        PangoAttrList* attrs = pango_attr_list_new();
        // Rounded down: a width a hair over the exact one would round up to the next pixel.
        pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(static_cast<int>(std::floor(ems * shapingSize * PANGO_SCALE))));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    return layout;
}

double TextEngine::widthUnlocked(std::string_view text, const TextStyle& style) const {
    if (text.empty()) return 0;
    // The kept layout: a line measured is drawn next, and its shaping serves both.
    PangoLayout* layout = shapedLayout(std::string(text), style);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return static_cast<double>(logical.width) * pointsPerUnit(style);
}

double TextEngine::lineWidth(std::string_view text, const TextStyle& style) const {
    std::lock_guard lock(mutex_);
    return widthUnlocked(validUtf8(text), style);
}

int TextEngine::unknownGlyphs(std::string_view text, const TextStyle& style) const {
    std::lock_guard lock(mutex_);
    std::string valid = validUtf8(text);
    PangoLayout* layout = newLayout(valid, style);
    int n = pango_layout_get_unknown_glyphs_count(layout);
    g_object_unref(layout);
    return n;
}

void TextEngine::showLine(cairo_t* cr, std::string_view text, const TextStyle& style) const {
    const double size = style.font.size;
    if (!(size > 0) || !usable(size) || !cairo_has_current_point(cr)) return;
    std::lock_guard lock(mutex_);
    // The measuring layout, drawn scaled from the shaping size: glyphs land where they were
    // measured, and Cairo renders them at the device size the context's matrix gives (the
    // context is deliberately not told about that matrix, which would make new font patterns).
    PangoLayout* layout = shapedLayout(validUtf8(text), style);
    double x = 0, y = 0;
    cairo_get_current_point(cr, &x, &y);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, size / shapingSize, size / shapingSize);
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(layout, 0));
    cairo_restore(cr);
}

PangoLayout* TextEngine::shapedLayout(const std::string& text, const TextStyle& style) const {
    // What newLayout reads of the style: the weight, and the tracking in ems of the size.
    std::string key = text;
    key.push_back('\0');
    const double tracking = style.tracking != 0 ? style.tracking : 0.0;
    const double size = tracking != 0 ? style.font.size : 0.0;
    for (double v : {static_cast<double>(style.font.weight), tracking, size})
        key.append(reinterpret_cast<const char*>(&v), sizeof v);
    if (auto it = shaped_.find(key); it != shaped_.end()) return it->second;
    if (shaped_.size() >= shapedLimit) {  // live values come and go: start afresh rather than grow
        for (auto& [k, l] : shaped_) g_object_unref(l);
        shaped_.clear();
    }
    PangoLayout* layout = newLayout(text, style);
    shaped_.emplace(std::move(key), layout);
    return layout;
}

std::optional<TextLine> TextEngine::truncateLine(std::string_view text, const TextStyle& style, double limit,
                                                 bool forced) const {
    if (!forced && widthUnlocked(text, style) <= limit + 1e-9) return TextLine{std::string(text), widthUnlocked(text, style), 0};
    // Cut only where a cursor may stand, so clusters stay whole.
    std::vector<std::size_t> cuts;
    {
        PangoLayout* layout = newLayout(text, style);
        int n = 0;
        const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout, &n);
        const char* begin = text.data();
        const char* p = begin;
        for (int i = 0; i < n; ++i) {
            if (attrs[i].is_cursor_position) cuts.push_back(static_cast<std::size_t>(p - begin));
            if (p < begin + text.size()) p = g_utf8_next_char(p);
        }
        g_object_unref(layout);
    }
    if (cuts.empty() || cuts.back() != text.size()) cuts.push_back(text.size());
    auto candidate = [&](std::size_t cut) { return std::string(rtrimSpaces(text.substr(0, cut))) + std::string(ellipsis); };
    // The widest prefix whose text plus "…" fits; widths grow with the prefix.
    std::size_t lo = 0, hi = cuts.size();  // answer in [lo, hi)
    if (widthUnlocked(candidate(cuts[0]), style) > limit + 1e-9) return std::nullopt;
    while (hi - lo > 1) {
        std::size_t mid = (lo + hi) / 2;
        if (widthUnlocked(candidate(cuts[mid]), style) <= limit + 1e-9) lo = mid;
        else hi = mid;
    }
    std::string shown = candidate(cuts[lo]);
    double w = widthUnlocked(shown, style);
    return TextLine{std::move(shown), w, 0};
}

TextMeasurement TextEngine::measureUnlocked(std::string_view text, const TextStyle& style,
                                            std::optional<double> width, std::optional<int> lineLimit) const {
    const double size = style.font.size;
    if (text.empty() || !(size > 0) || !usable(size) || size > 10000) return {};
    if (width && !(*width > 0)) return {};  // also NaN
    const double limit = width && usable(*width) ? *width : std::numeric_limits<double>::infinity();

    struct RawLine {
        std::string text;
        double width;
        std::size_t paragraph;
        std::size_t offset;  // byte offset in its paragraph
    };
    std::vector<std::string_view> paragraphs;
    for (std::size_t start = 0;;) {
        std::size_t nl = text.find('\n', start);
        paragraphs.push_back(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    std::vector<RawLine> lines;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        std::string_view para = paragraphs[i];
        double w = widthUnlocked(para, style);
        if (w <= limit + 1e-9) {
            lines.push_back({std::string(para), w, i, 0});
            continue;
        }
        // Wider than the limit: wrap at words, breaking a word only when it alone is too wide.
        PangoLayout* layout = newLayout(para, style);
        // One Pango unit of slack, so text exactly as wide as the limit stays on one line.
        pango_layout_set_width(layout, static_cast<int>(std::min(std::ceil(limit / pointsPerUnit(style)) + 1, 1e9)));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        // No hyphen where a word is broken: its width would count against the line.
        PangoAttrList* attrs = pango_attr_list_copy(pango_layout_get_attributes(layout));
        if (!attrs) attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
        for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
            auto* line = static_cast<PangoLayoutLine*>(l->data);
            auto offset = static_cast<std::size_t>(line->start_index);
            std::string_view part = rtrimSpaces(para.substr(offset, static_cast<std::size_t>(line->length)));
            lines.push_back({std::string(part), widthUnlocked(part, style), i, offset});
        }
        g_object_unref(layout);
    }

    bool truncated = false;
    const std::size_t maxLines = lineLimit ? static_cast<std::size_t>(std::max(1, *lineLimit)) : lines.size();
    if (lines.size() > maxLines) {
        truncated = true;
        RawLine& last = lines[maxLines - 1];
        std::string_view rest = paragraphs[last.paragraph].substr(last.offset);
        auto cut = truncateLine(rest, style, limit, true);
        lines.resize(maxLines);
        if (cut) {
            last.text = std::move(cut->text);
            last.width = cut->width;
        } else {
            lines.pop_back();
        }
    }

    TextMeasurement m;
    m.truncated = truncated;
    if (lines.empty()) return m;
    const double ascent = fontAscent * size;
    const double lineHeight = (fontAscent + fontDescent) * size;
    double widest = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        widest = std::max(widest, lines[i].width);
        double baseline = std::round((ascent + static_cast<double>(i) * lineHeight) * 2) / 2;
        m.lines.push_back({std::move(lines[i].text), lines[i].width, baseline});
    }
    m.size = {roundUpToPixel(widest), roundUpToPixel(lineHeight * static_cast<double>(m.lines.size()))};
    m.firstBaseline = m.lines.front().baseline;
    m.lastBaseline = m.lines.back().baseline;
    return m;
}

TextMeasurement TextEngine::measure(std::string_view text, const TextStyle& style, std::optional<double> width,
                                    std::optional<int> lineLimit) const {
    if (!usable(style.font.size) || !usable(style.tracking) || (width && !(*width > 0))) return {};
    std::lock_guard lock(mutex_);
    std::string valid = validUtf8(text);
    Key key{valid, style.font.size, static_cast<int>(style.font.weight), style.tracking, width.value_or(-1),
            lineLimit.value_or(-1)};
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    TextMeasurement m = measureUnlocked(valid, style, width, lineLimit);
    if (cache_.size() >= cacheLimit) cache_.clear();
    cache_.emplace(std::move(key), m);
    return m;
}

// GCC announces AddressSanitizer with __SANITIZE_ADDRESS__, clang only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define ORVAX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVAX_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(ORVAX_ADDRESS_SANITIZER)
// fontconfig keeps its character sets as self-relative offsets, which LeakSanitizer cannot follow:
// everything the font map holds would be reported as leaked.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

#if defined(__SANITIZE_THREAD__)
// Pango matches fonts on a helper thread and hands the fontconfig patterns over through GLib's
// futex-based locks, which ThreadSanitizer does not see: every hand-over looks like a race.
extern "C" const char* __tsan_default_suppressions() { return "race:libfontconfig.so\n"; }
#endif

const TextEngine& textEngine() {
    // Never destroyed: Pango, cairo and fontconfig keep caches tied to the font map, and tearing
    // them down at exit would only race with other exit-time destructors.
    static const TextEngine* const engine = new TextEngine;
    return *engine;
}

}  // namespace ui::backend
