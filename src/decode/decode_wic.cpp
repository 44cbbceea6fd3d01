// The decoding room on Windows: the Windows Imaging Component (WIC), the
// system's own decoders. Each image goes to the decoder of the format the
// header reader sized and held to the limits, never to one WIC would guess
// from the bytes, and only after that check: some decoders (Wine's PNG)
// decode the whole image as they are created. Each call initialises COM on
// its own thread and keeps no state, so images may be decoded on several
// threads at once.
#include "decode.h"

#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A format the header reader names (its pm_format description), the WIC
// container that reads it, and how a message names it. An SVG may also be
// named as XML or as gzip (.svgz) when its root element is past the bytes
// the formats table reads.
struct format_decoder {
    const char* description;
    const GUID* container;  // null: no decoder in WIC
    const char* images;
};
const format_decoder format_decoders[] = {
    {"a PNG image", &GUID_ContainerFormatPng, "PNG images"},
    {"a GIF image", &GUID_ContainerFormatGif, "GIF images"},
    {"a JPEG image", &GUID_ContainerFormatJpeg, "JPEG images"},
    {"a BMP image", &GUID_ContainerFormatBmp, "BMP images"},
    {"a WebP image", &GUID_ContainerFormatWebp, "WebP images"},
    {"an ICO (Windows icon) image", &GUID_ContainerFormatIco, "ICO images"},
    // A cursor's entry is decoded alone, as a one-entry icon.
    {"a CUR (Windows cursor) image", &GUID_ContainerFormatIco, "CUR images"},
    {"an SVG image", nullptr, "SVG images"},
    {"an XML file, perhaps an SVG image", nullptr, "SVG images"},
    {"a gzip-compressed file (a compressed document, or an .svgz image)", nullptr, "SVG images"},
};

const format_decoder* decoder_of(const char* description) {
    for (const format_decoder& entry : format_decoders) {
        if (description != nullptr && strcmp(entry.description, description) == 0) return &entry;
    }
    return nullptr;
}

// A COM interface released when it goes out of scope.
template <typename T>
struct com_held {
    T* object = nullptr;
    com_held() = default;
    com_held(const com_held&) = delete;
    com_held& operator=(const com_held&) = delete;
    ~com_held() {
        if (object != nullptr) object->Release();
    }
    T** put() { return &object; }
    T* operator->() const { return object; }
};

// COM on this thread for the call's length, balanced as COM asks; a thread
// its caller initialised otherwise (a single-threaded apartment) is used
// as it is.
struct com_on_thread {
    HRESULT status = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    com_on_thread() = default;
    com_on_thread(const com_on_thread&) = delete;
    com_on_thread& operator=(const com_on_thread&) = delete;
    ~com_on_thread() {
        if (SUCCEEDED(status)) CoUninitialize();
    }
    bool usable() const { return SUCCEEDED(status) || status == RPC_E_CHANGED_MODE; }
};


// A failed WIC call, the format named: WIC's errors by what they mean, any
// other by its number.
std::string failure(HRESULT result, const pm_format& format, const char* step) {
    const char* meaning = nullptr;
    switch (static_cast<unsigned long>(result)) {
        case static_cast<unsigned long>(WINCODEC_ERR_BADHEADER): meaning = "its header is damaged"; break;
        case static_cast<unsigned long>(WINCODEC_ERR_BADIMAGE): meaning = "its data is damaged"; break;
        case static_cast<unsigned long>(WINCODEC_ERR_BADSTREAMDATA): meaning = "its data is damaged"; break;
        case static_cast<unsigned long>(WINCODEC_ERR_STREAMREAD): meaning = "it ends early"; break;
        case static_cast<unsigned long>(WINCODEC_ERR_UNKNOWNIMAGEFORMAT): meaning = "its bytes are damaged, or not its format's"; break;
        case static_cast<unsigned long>(E_FAIL): meaning = "it failed, giving no reason"; break;
        case static_cast<unsigned long>(E_OUTOFMEMORY): meaning = "out of memory"; break;
        default: break;
    }
    char number[32];
    snprintf(number, sizeof number, "error 0x%08lX", static_cast<unsigned long>(result));
    return "Windows' image decoder (WIC) cannot " + std::string(step) + " this " + decode_without_article(format) + ": " +
           (meaning != nullptr ? std::string(meaning) + " (" + number + ")" : std::string(number));
}

// A GIF frame's place on its logical screen, from the frame's metadata
// (WIC gives the frame's own rectangle).
HRESULT frame_offset(IWICBitmapFrameDecode* frame, uint32_t* left, uint32_t* top) {
    com_held<IWICMetadataQueryReader> metadata;
    HRESULT result = frame->GetMetadataQueryReader(metadata.put());
    if (FAILED(result)) return result;
    uint32_t* places[] = {left, top};
    const wchar_t* names[] = {L"/imgdesc/Left", L"/imgdesc/Top"};
    for (int i = 0; i < 2; ++i) {
        PROPVARIANT value;
        PropVariantInit(&value);
        result = metadata->GetMetadataByName(names[i], &value);
        if (FAILED(result)) return result;
        bool number = value.vt == VT_UI2;
        *places[i] = number ? value.uiVal : 0;
        PropVariantClear(&value);
        if (!number) return E_UNEXPECTED;
    }
    return S_OK;
}

// The frame's pixels (width x height, straight BGRA) put at (left, top) on
// a transparent screen, what lies outside the screen cut off.
std::vector<unsigned char> on_screen(const std::vector<unsigned char>& frame, uint32_t width, uint32_t height, uint32_t left, uint32_t top,
                                     uint32_t screen_width, uint32_t screen_height) {
    std::vector<unsigned char> screen(size_t{screen_width} * screen_height * 4, 0);
    if (left >= screen_width || top >= screen_height) return screen;
    uint32_t columns = std::min(width, screen_width - left), rows = std::min(height, screen_height - top);
    for (uint32_t y = 0; y < rows; ++y) {
        memcpy(&screen[(size_t{top + y} * screen_width + left) * 4], &frame[size_t{y} * width * 4], size_t{columns} * 4);
    }
    return screen;
}

// The pixels of a WIC source as straight BGRA rows.
HRESULT copy_bgra(IWICBitmapSource* source, uint32_t width, uint32_t height, std::vector<unsigned char>* bgra) {
    bgra->assign(size_t{width} * height * 4, 0);
    return source->CopyPixels(nullptr, width * 4, static_cast<UINT>(bgra->size()), bgra->data());
}

// The bytes through WIC's decoder: the first frame in straight BGRA (a GIF's
// on its logical screen), scaled down to the size asked, or the reason
// there is none.
std::string decode_bgra(IWICImagingFactory* factory, const unsigned char* bytes, size_t size, const pm_image_header& header,
                        const format_decoder& decoder_kind, uint32_t longest, decoded_image* image) {
    const pm_format& format = header.format;
    com_held<IWICStream> stream;
    HRESULT result = factory->CreateStream(stream.put());
    if (SUCCEEDED(result)) result = stream->InitializeFromMemory(const_cast<BYTE*>(bytes), static_cast<DWORD>(size));
    if (FAILED(result)) return failure(result, format, "read");
    com_held<IWICBitmapDecoder> decoder;
    result = factory->CreateDecoder(*decoder_kind.container, nullptr, decoder.put());
    if (result == WINCODEC_ERR_COMPONENTNOTFOUND) {
        return std::string(decoder_kind.images) + " have no decoder in this Windows (its image decoders, WIC, read PNG, GIF, JPEG, BMP and ICO)";
    }
    if (SUCCEEDED(result)) result = decoder->Initialize(stream.object, WICDecodeMetadataCacheOnDemand);
    com_held<IWICBitmapFrameDecode> frame;
    if (SUCCEEDED(result)) result = decoder->GetFrame(0, frame.put());
    if (FAILED(result)) return failure(result, format, "read");
    UINT frame_width = 0, frame_height = 0;
    result = frame->GetSize(&frame_width, &frame_height);
    if (FAILED(result)) return failure(result, format, "read");
    // The header's size was held to the limits; the decoder's is too, in
    // case the two ever differ.
    if (!decode_within_limits(format, frame_width, frame_height)) return "WIC decoded it at " + decode_larger_than_limits(frame_width, frame_height);
    // Straight alpha: every WIC converts to it, where premultiplied or RGBA
    // may not be offered.
    com_held<IWICFormatConverter> converter;
    result = factory->CreateFormatConverter(converter.put());
    if (SUCCEEDED(result)) {
        result = converter->Initialize(frame.object, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                       WICBitmapPaletteTypeCustom);
    }
    std::vector<unsigned char> bgra;
    if (SUCCEEDED(result)) result = copy_bgra(converter.object, frame_width, frame_height, &bgra);
    if (FAILED(result)) return failure(result, format, "convert the pixels of");
    uint32_t width = frame_width, height = frame_height;
    if (decoder_kind.container == &GUID_ContainerFormatGif) {
        uint32_t left = 0, top = 0;
        result = frame_offset(frame.object, &left, &top);
        if (FAILED(result)) return failure(result, format, "place the first frame of");
        bgra = on_screen(bgra, width, height, left, top, header.width, header.height);
        width = header.width;
        height = header.height;
    }
    if (longest != 0 && std::max(width, height) > longest) {
        uint32_t fitted_width = 0, fitted_height = 0;
        decode_fit_longer_side(width, height, longest, &fitted_width, &fitted_height);
        com_held<IWICBitmap> whole;
        com_held<IWICBitmapScaler> scaler;
        result = factory->CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppBGRA, width * 4, static_cast<UINT>(bgra.size()),
                                                 bgra.data(), whole.put());
        if (SUCCEEDED(result)) result = factory->CreateBitmapScaler(scaler.put());
        if (SUCCEEDED(result)) result = scaler->Initialize(whole.object, fitted_width, fitted_height, WICBitmapInterpolationModeFant);
        std::vector<unsigned char> scaled;
        if (SUCCEEDED(result)) result = copy_bgra(scaler.object, fitted_width, fitted_height, &scaled);
        if (FAILED(result)) return failure(result, format, "scale down");
        bgra.swap(scaled);
        width = fitted_width;
        height = fitted_height;
    }
    for (size_t i = 0; i < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
    image->width = width;
    image->height = height;
    image->rgba.swap(bgra);
    return "";
}

}  // namespace

std::string decode_image(const unsigned char* bytes, size_t size, const pm_image_header& header, const decode_options& options,
                         decoded_image* image) {
    *image = decoded_image{};
    if (header.problem != nullptr) return header.problem;
    if (header.format.description == nullptr) return "it is in no format known here";
    const format_decoder* decoder = decoder_of(header.format.description);
    if (decoder == nullptr) return "it is " + std::string(header.format.description) + ", which is not decoded here";
    if (decoder->container == nullptr) {
        return "SVG images are not decoded on Windows, which has no decoder for them: open web\\index.html, in the folder img2wm.exe "
               "came in, and convert it there";
    }
    if (header.status != pm_header_status::sized) return "its size was not read before decoding";
    uint32_t width = header.width, height = header.height;
    if (!pm_image_within_limits(header, &width, &height)) return "it is " + decode_larger_than_limits(width, height);

    std::string entry_bytes;
    const unsigned char* decoded_bytes = bytes;
    size_t decoded_size = size;
    if (decoder->container == &GUID_ContainerFormatIco) {
        if (header.frames.empty()) return "it holds no image";
        // Without a size, the image is kept as it is: the largest entry.
        const pm_image_frame& entry = header.frames[decode_icon_entry(header, options.size != 0 ? options.size : UINT32_MAX)];
        if (uint64_t{entry.data_offset} + entry.data_size > size) return "its header is not these bytes' own";
        entry_bytes = decode_icon_entry_bytes(bytes, entry);
        decoded_bytes = reinterpret_cast<const unsigned char*>(entry_bytes.data());
        decoded_size = entry_bytes.size();
        if (entry.png) decoder = decoder_of("a PNG image");
    }
    if (decoder->container == &GUID_ContainerFormatPng && !decode_png_is_whole(decoded_bytes, decoded_size)) {
        return "it is cut short or damaged: its PNG chunks do not reach the image's end (IEND)";
    }
    if (decoder->container == &GUID_ContainerFormatBmp && !decode_bmp_is_whole(bytes, size, header.width, header.height)) {
        return "it is cut short: its rows end before the image's last";
    }
    com_on_thread com;
    if (!com.usable()) return failure(com.status, header.format, "start for");
    com_held<IWICImagingFactory> factory;
    HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      reinterpret_cast<void**>(factory.put()));
    if (FAILED(result)) return failure(result, header.format, "start for");
    std::string problem = decode_bgra(factory.object, decoded_bytes, decoded_size, header, *decoder, options.size, image);
    if (!problem.empty()) *image = decoded_image{};
    return problem;
}

void decode_prepare_for_many() {}
