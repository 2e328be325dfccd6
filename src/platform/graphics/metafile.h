#pragma once

#include <memory>

#include "platform/graphics/graphic.h"

class TMetafilePicture;

// A Windows metafile (WMF, placeable or plain) or an enhanced metafile (EMF). Its size is
// the picture's own in pixels at 96 dpi; drawing plays its records scaled into the
// rectangle, over what the canvas holds (parts the picture does not paint stay as they
// were). Saving writes the file's bytes as they were loaded. An unloaded metafile is
// empty.
class TMetafile : public TGraphic {
  public:
    TMetafile();
    ~TMetafile() override;

    int GetWidth() const override;
    int GetHeight() const override;
    // A metafile's size is fixed by the picture.
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    bool GetEmpty() const override { return !picture_; }
    // True for an enhanced metafile.
    bool Enhanced() const;

    void Draw(TCanvas& Canvas, const TRect& Rect) override;
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) override;

  protected:
    const char* ClassName() const override { return "TMetafile"; }

  private:
    std::unique_ptr<const TMetafilePicture> picture_;
};
