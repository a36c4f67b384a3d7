// SPDX-License-Identifier: MIT
// Diagnostic printouts of a BMP: headers, palette and pixel data.
#include <iomanip>
#include <ostream>

#include "bmp/bmp.h"

namespace {

// Keeps the caller's fill character and format flags over a printout.
class FormatGuard {
  public:
    explicit FormatGuard(std::ostream& out) : Out_(out), Flags_(out.flags()), Fill_(out.fill()) {}
    ~FormatGuard() {
        Out_.flags(Flags_);
        Out_.fill(Fill_);
    }

  private:
    std::ostream& Out_;
    std::ios_base::fmtflags Flags_;
    char Fill_;
};

// A printout in hex: switches the stream to uppercase hex and, at its end, back to decimal, whatever
// base the caller had (the next numbers a caller prints after a dump are decimal); the caller's fill
// character and other flags are kept.
class HexPrintout {
  public:
    explicit HexPrintout(std::ostream& out) : Out_(out), Flags_(out.flags()), Fill_(out.fill()) {
        Out_ << std::uppercase << std::hex;
    }
    ~HexPrintout() {
        Out_.flags((Flags_ & ~std::ios_base::basefield) | std::ios_base::dec);
        Out_.fill(Fill_);
    }

  private:
    std::ostream& Out_;
    std::ios_base::fmtflags Flags_;
    char Fill_;
};

template <typename T>
void Field(std::ostream& out, const char* label, T value) {
    out << '\t' << std::left << std::setw(30) << label << std::right << " = " << value << '\n';
}

}  // namespace

void BMP::DumpMain(std::ostream& out) {
    FormatGuard guard(out);
    out << std::dec << std::setfill(' ');
    if (Error_Code != 0) out << "### BMP ERROR ###: " << Error_Code << "  " << BMPErrorName() << '\n';
    out << "BMP::Main Variables\n";
    Field(out, "Width_In_Bytes", static_cast<uint32_t>(Width_In_Bytes));
    Field(out, "Alloc_Pallete", Alloc_Pallete);

    const BitmapFileHeader& fh = File_Header;
    out << "\nBMP::BITMAPFILEHEADER\n";
    Field(out, "File_Header.bfType", uint32_t{fh.bfType});
    Field(out, "File_Header.bfSize", uint32_t{fh.bfSize});
    Field(out, "File_Header.bfReserved1", uint32_t{fh.bfReserved1});
    Field(out, "File_Header.bfReserved2", uint32_t{fh.bfReserved2});
    Field(out, "File_Header.bfOffBits", uint32_t{fh.bfOffBits});

    const BitmapInfoHeader& ih = Info_Header;
    out << "\nBMP::BITMAPINFOHEADER\n";
    Field(out, "Info_Header.biSize", ih.biSize);
    Field(out, "Info_Header.biWidth", ih.biWidth);
    Field(out, "Info_Header.biHeight", ih.biHeight);
    Field(out, "Info_Header.biPlanes", uint32_t{ih.biPlanes});
    Field(out, "Info_Header.biBitCount", uint32_t{ih.biBitCount});
    Field(out, "Info_Header.biCompression", ih.biCompression);
    Field(out, "Info_Header.biSizeImage", ih.biSizeImage);
    Field(out, "Info_Header.biXPelsPerMeter", ih.biXPelsPerMeter);
    Field(out, "Info_Header.biYPelsPerMeter", ih.biYPelsPerMeter);
    Field(out, "Info_Header.biClrUsed", ih.biClrUsed);
    Field(out, "Info_Header.biClrImportant", ih.biClrImportant);
}

void BMP::DumpPalette(std::ostream& out) {
    HexPrintout hex(out);
    out << std::setfill(' ') << "\nBMP::Palette\n";
    for (uint32_t i = 0; i < Alloc_Pallete; ++i) {
        const RgbQuad& e = Palette[i];
        out << '\t' << std::dec << std::setw(4) << i << ". " << std::uppercase << std::hex << std::setw(2)
            << uint32_t{e.rgbRed} << ':' << std::setw(2) << uint32_t{e.rgbGreen} << ':' << std::setw(2)
            << uint32_t{e.rgbBlue} << "  " << std::dec << uint32_t{e.rgbReserved} << '\n';
    }
}

void BMP::DumpData(std::ostream& out) {
    Error_Code = BMP_NoError;
    const uint32_t rows = Rows();
    const uint16_t bits = Info_Header.biBitCount;
    if (!(BMP_Flags & Rle_Kept) && bits != 1 && bits != 4 && bits != 8) {
        Error_Code = BMP_UnimplementedCompression;  // nothing printed, the stream left as it was
        return;
    }
    HexPrintout hex(out);
    out << std::setfill(' ');

    if (BMP_Flags & Rle_Kept) {
        // Row numbers follow the stream: 0, 1, ... bottom-up, |biHeight| - 1 down to 0 top-down, which
        // is the Row_Index entry each stored row fills.
        const bool bottomUp = Info_Header.biHeight > 0;
        out << "\nBMP::Data";
        uint32_t next = 0;  // rows already labelled, in stream order
        for (uint32_t p = 0; p < Data_Size; ++p) {
            while (next < rows) {
                const uint32_t entry = bottomUp ? next : rows - 1 - next;
                if (Row_Index[entry].Offset > p) break;
                out << "\n\t" << std::setw(5) << entry << ". ";
                ++next;
            }
            out << std::setw(3) << uint32_t{Data[p]};
        }
        out << '\n';
        return;
    }

    const uint32_t rowBytes = static_cast<uint32_t>(Width_In_Bytes > 0 ? Width_In_Bytes : 0);
    const uint64_t bytes = Data ? uint64_t{rows} * rowBytes : 0;
    switch (bits) {
        case 1:
            for (uint64_t i = 0; i < bytes; ++i) {
                for (int32_t bit = 7; bit >= 0; --bit) out << ((Data[i] >> bit) & 1 ? '1' : '0');
                if ((i + 1) % rowBytes == 0) out << "\n\t";
            }
            break;
        case 4:
            for (uint64_t i = 0; i < bytes; ++i) {
                out << static_cast<uint32_t>(Data[i] >> 4) << static_cast<uint32_t>(Data[i] & 0x0F);
                if ((i + 1) % rowBytes == 0) out << "\n\t";
            }
            break;
        case 8:
            for (uint64_t i = 0; i < bytes; ++i) {
                out << std::setw(3) << uint32_t{Data[i]};
                if ((i + 1) % rowBytes == 0) out << "\n\t";
            }
            break;
    }
    out << '\n';
}
