#pragma once
// Font requests as SwiftUI's Font.system(size:weight:design:).
namespace ui {

enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
enum class FontDesign { standard, monospaced, rounded, serif };

struct Font {
    double size = 13;  // points
    FontWeight weight = FontWeight::regular;
    FontDesign design = FontDesign::standard;

    static constexpr Font system(double size, FontWeight weight = FontWeight::regular,
                                 FontDesign design = FontDesign::standard) {
        return {size, weight, design};
    }
    static constexpr Font body() { return {13, FontWeight::regular, FontDesign::standard}; }
    friend bool operator==(const Font&, const Font&) = default;
};

// OpenType weight class of a SwiftUI weight (regular 400 ... heavy 800, black 900).
int weightClass(FontWeight w);

}  // namespace ui
