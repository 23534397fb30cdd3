// The graphic library: named pictures, each cut from one image file into
// equal frames and carrying an origin, read from the graphics configuration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/keyed_table.h"
#include "model/picture_source.h"
#include "render/arrow_cache.h"
#include "render/graphic_library_config.h"
#include "render/picture.h"

class TApplicationTranslation;

// One named picture and its frames.
class TGraphicItem {
public:
    // Loads ImageFile and cuts it into frames of Width x Height. An image that
    // is missing or unreadable, of an unknown Type, or a width that gives no
    // frame count leaves the item without frames.
    TGraphicItem(const std::string& ImageFile, std::string Name, const std::string& Type, std::int32_t Width,
                 std::int32_t Height, std::int32_t OriginX, std::int32_t OriginY);

    std::vector<TPicture> Frames;
    std::string Name;
    std::int32_t OriginX;
    std::int32_t OriginY;

    const TPicture* GetFrame(std::uint32_t Index) const;  // none past the last frame
    std::int32_t FrameCount() const { return static_cast<std::int32_t>(Frames.size()); }
    void GetOrigin(std::int32_t& X, std::int32_t& Y) const {
        X = OriginX;
        Y = OriginY;
    }
    const std::string& GetName() const { return Name; }
    bool IsLoaded() const;  // at least one frame and none missing
};

// Frames of Width x Height cut side by side from Picture: ceil(width / Width)
// of them; one frame is the picture itself at its own size. Pixels the
// picture does not cover are transparent. No frames for a width that gives no
// count or for frames that would be unreasonably large.
std::vector<TPicture> CutFrames(const QImage& Picture, std::int32_t Width, std::int32_t Height);

class TGraphicLibrary final : public TPictureSource {
public:
    // Shows an error box: caption and text already translated.
    using TErrorReport = std::function<void(const std::string& Caption, const std::string& Text)>;

    // ApplicationPath is the program's directory; Translation (not owned, may
    // be null) gives the texts of the error messages.
    TGraphicLibrary(const TApplicationTranslation* Translation, std::string ApplicationPath,
                    TErrorReport ReportError = {});

    // A configuration is a page of text; anything near this size is not one.
    static constexpr std::uintmax_t MaxConfigSize = 1024 * 1024;

    // Reads the configuration FileName (relative to the program's directory)
    // and loads every item; true when all items loaded.
    bool LoadFromFile(const std::string& FileName);
    // The same for a configuration already in memory; FileName is only used
    // in the messages.
    bool LoadFromBytes(std::string_view Bytes, const std::string& FileName);

    const TGraphicItem* GetItem(const std::string& Name) const;  // none when not configured

    // A new picture of the arrow turned by exactly Angle.
    TArrowPicture MakeArrow(bool Selected, double Angle) const;
    // Through the cache below: pictures made while drawing, shared by angle.
    TArrowPicture SharedArrow(bool Selected, double Angle) const override;
    // More than the 3600 angles of unselected arrows, so a redraw of any
    // machine finds every arrow it drew the time before; about 8 MB with the
    // shipped arrow.
    static constexpr std::size_t ArrowCacheCapacity = 4096;
    const TArrowCache& Arrows() const { return ArrowPictures; }

    std::uint32_t GetSize() const { return Items.GetSize(); }
    std::uint32_t GetStep() const { return Items.GetStep(); }

private:
    struct TItemTraits {
        static bool IsFree(const std::unique_ptr<TGraphicItem>& Item) { return !Item; }
        static std::string_view KeyOf(const std::unique_ptr<TGraphicItem>& Item) { return Item->Name; }
    };
    TKeyedTable<std::unique_ptr<TGraphicItem>, TItemTraits> Items;
    const TApplicationTranslation* Translation;
    std::string ApplicationPath;
    TErrorReport ReportError;
    mutable TArrowCache ArrowPictures{ArrowCacheCapacity};

    bool AddItem(const TGraphicLibraryItemConfig& Config, const std::string& Folder);
    std::string Text(const std::string& Key) const;
    void ShowError(const std::string& Key, const std::string& FileName, std::uint32_t Line);
};

// Replaces every occurrence of Placeholder, ignoring the case of letters,
// with Value; the inserted text is not searched again.
std::string ReplacePlaceholder(const std::string& Text, std::string_view Placeholder, const std::string& Value);
