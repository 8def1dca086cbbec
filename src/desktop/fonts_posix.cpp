// The system's fonts through fontconfig, which is loaded at run time: a system without it (a
// bare container, a minimal install) still starts, with ImGui's built-in font and the
// program's own symbols. Font files are mapped, not read: only the pages of the glyphs drawn
// are ever loaded, also from a CJK collection of 20 MB.
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "desktop/dynamic_library.h"
#include "desktop/font_system.h"

namespace qm {
namespace {

struct Fontconfig {
    decltype(&FcInitLoadConfigAndFonts) init_load_config_and_fonts;
    decltype(&FcConfigDestroy) config_destroy;
    decltype(&FcConfigSubstitute) config_substitute;
    decltype(&FcDefaultSubstitute) default_substitute;
    decltype(&FcNameParse) name_parse;
    decltype(&FcFontMatch) font_match;
    decltype(&FcFontSort) font_sort;
    decltype(&FcFontSetDestroy) font_set_destroy;
    decltype(&FcPatternDestroy) pattern_destroy;
    decltype(&FcPatternAddCharSet) pattern_add_char_set;
    decltype(&FcPatternGetCharSet) pattern_get_char_set;
    decltype(&FcPatternGetString) pattern_get_string;
    decltype(&FcPatternGetInteger) pattern_get_integer;
    decltype(&FcCharSetCreate) char_set_create;
    decltype(&FcCharSetAddChar) char_set_add_char;
    decltype(&FcCharSetHasChar) char_set_has_char;
    decltype(&FcCharSetDestroy) char_set_destroy;
};

// The library's functions, or nothing when it is missing or incomplete.
const Fontconfig* loaded_fontconfig() {
    static const Fontconfig* fc = []() -> const Fontconfig* {
        void* library = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static Fontconfig f;
        const bool bound =
            bind(library, "FcInitLoadConfigAndFonts", f.init_load_config_and_fonts) &&
            bind(library, "FcConfigDestroy", f.config_destroy) &&
            bind(library, "FcConfigSubstitute", f.config_substitute) &&
            bind(library, "FcDefaultSubstitute", f.default_substitute) &&
            bind(library, "FcNameParse", f.name_parse) &&
            bind(library, "FcFontMatch", f.font_match) &&
            bind(library, "FcFontSort", f.font_sort) &&
            bind(library, "FcFontSetDestroy", f.font_set_destroy) &&
            bind(library, "FcPatternDestroy", f.pattern_destroy) &&
            bind(library, "FcPatternAddCharSet", f.pattern_add_char_set) &&
            bind(library, "FcPatternGetCharSet", f.pattern_get_char_set) &&
            bind(library, "FcPatternGetString", f.pattern_get_string) &&
            bind(library, "FcPatternGetInteger", f.pattern_get_integer) &&
            bind(library, "FcCharSetCreate", f.char_set_create) &&
            bind(library, "FcCharSetAddChar", f.char_set_add_char) &&
            bind(library, "FcCharSetHasChar", f.char_set_has_char) &&
            bind(library, "FcCharSetDestroy", f.char_set_destroy);
        return bound ? &f : nullptr;
    }();
    return fc;
}

// A font file mapped for the rest of the run; each file once.
struct Mapping {
    void* data = MAP_FAILED;
    std::size_t size = 0;
    ~Mapping() {
        if (data != MAP_FAILED) munmap(data, size);
    }
};

const Mapping* mapped_file(const std::string& file) {
    static std::map<std::string, std::unique_ptr<Mapping>> mappings;
    if (const auto found = mappings.find(file); found != mappings.end()) return found->second.get();
    auto mapping = std::make_unique<Mapping>();
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        mapping->size = static_cast<std::size_t>(info.st_size);
        mapping->data = mmap(nullptr, mapping->size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    if (fd >= 0) close(fd);
    if (mapping->data == MAP_FAILED) return nullptr;  // and asked again next time
    return mappings.emplace(file, std::move(mapping)).first->second.get();
}

// ImGui's rasteriser reads TrueType and OpenType (CFF) outlines; bitmap and Type 1 faces are
// passed over.
std::optional<FontFace> usable_face(const Fontconfig& fc, FcPattern* font) {
    FcChar8* format = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (fc.pattern_get_string(font, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
        fc.pattern_get_string(font, FC_FILE, 0, &file) != FcResultMatch) {
        return std::nullopt;
    }
    const std::string kind = reinterpret_cast<const char*>(format);
    if (kind != "TrueType" && kind != "CFF") return std::nullopt;
    fc.pattern_get_integer(font, FC_INDEX, 0, &index);
    const std::string path = reinterpret_cast<const char*>(file);
    const Mapping* mapping = mapped_file(path);
    if (!mapping) return std::nullopt;
    FontFace face{static_cast<const unsigned char*>(mapping->data), mapping->size, index,
                  std::filesystem::path(path).filename().string()};
    if (!readable_face(face)) return std::nullopt;
    return face;
}

// A private configuration for one search: the global one stays unloaded, and its font list
// is not kept in memory between searches.
struct Search {
    const Fontconfig& fc;
    FcConfig* config;
    FcPattern* pattern;
    FcCharSet* chars;

    Search(const Fontconfig& f, const std::vector<ImWchar>& wanted)
        : fc(f),
          config(f.init_load_config_and_fonts()),
          pattern(f.name_parse(reinterpret_cast<const FcChar8*>("sans-serif"))),
          chars(f.char_set_create()) {
        for (const ImWchar c : wanted) fc.char_set_add_char(chars, c);
        fc.pattern_add_char_set(pattern, FC_CHARSET, chars);
        if (config) fc.config_substitute(config, pattern, FcMatchPattern);
        fc.default_substitute(pattern);
    }
    ~Search() {
        fc.char_set_destroy(chars);
        fc.pattern_destroy(pattern);
        if (config) fc.config_destroy(config);
    }
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;
};

// The characters the program's own texts use beyond ASCII: a sans-serif face that has them
// draws them in the same style as the rest (the program's own symbols stand in otherwise).
const ImWchar preferred_chars[] = {0x2192, 0x00D7, 0x2026, 0x2013, 0x2212};

// The system's sans-serif face: the best match usually serves; the sorted list is the slower
// fallback.
std::optional<FontFace> sans_face() {
    const Fontconfig* fc = loaded_fontconfig();
    if (!fc) return std::nullopt;
    Search search(*fc, {std::begin(preferred_chars), std::end(preferred_chars)});
    if (!search.config) return std::nullopt;
    std::optional<FontFace> face;
    FcResult result = FcResultNoMatch;
    if (FcPattern* best = fc->font_match(search.config, search.pattern, &result)) {
        face = usable_face(*fc, best);
        fc->pattern_destroy(best);
    }
    if (!face) {
        if (FcFontSet* fonts =
                fc->font_sort(search.config, search.pattern, FcFalse, nullptr, &result)) {
            for (int i = 0; i < fonts->nfont && !face; ++i)
                face = usable_face(*fc, fonts->fonts[i]);
            fc->font_set_destroy(fonts);
        }
    }
    return face;
}

// Fontconfig's fonts in the order it ranks them for the characters (the locale's language
// first: Han characters come from the Chinese or the Japanese face accordingly), each taking
// those of the characters still without a face.
std::vector<FaceChars> faces_for(const std::vector<ImWchar>& wanted) {
    std::vector<FaceChars> found;
    const Fontconfig* fc = loaded_fontconfig();
    if (!fc || wanted.empty()) return found;
    Search search(*fc, wanted);
    if (!search.config) return found;
    FcResult result = FcResultNoMatch;
    FcFontSet* fonts = fc->font_sort(search.config, search.pattern, FcTrue, nullptr, &result);
    if (!fonts) return found;
    std::vector<ImWchar> left = wanted;
    for (int i = 0; i < fonts->nfont && !left.empty(); ++i) {
        FcCharSet* has = nullptr;
        if (fc->pattern_get_char_set(fonts->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch) {
            continue;
        }
        std::vector<ImWchar> taken;
        for (const ImWchar c : left) {
            if (fc->char_set_has_char(has, c)) taken.push_back(c);
        }
        if (taken.empty()) continue;
        std::optional<FontFace> face = usable_face(*fc, fonts->fonts[i]);
        if (!face) continue;
        // The face's own table decides: fontconfig's may list what the outlines lack.
        taken = chars_in_face(*face, taken);
        if (taken.empty()) continue;
        std::erase_if(left, [&taken](ImWchar c) {
            return std::find(taken.begin(), taken.end(), c) != taken.end();
        });
        found.push_back(FaceChars{std::move(*face), std::move(taken)});
    }
    fc->font_set_destroy(fonts);
    return found;
}

}  // namespace

FontSystem system_fonts() {
    return FontSystem{sans_face, faces_for};
}

}  // namespace qm
