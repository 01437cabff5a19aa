// Image lists and pictures: the KIL1 layout stream (accepted and refused input), images
// decoded by the window system, and where they show (tool buttons, list views, TImage).

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "rt/ui/ComCtrls.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/Forms.h"
#include "rt/ui/ImgList.h"
#include "rt/ui/TestDriver.h"

#include "ImageBytesQt.h"

#include "../src/ControlPeer.h"

namespace rt {
namespace {

// Writes v as bytes lowest first, so le(16, 2) gives 0x10 followed by 0x00, the byte order of the
// stream's fields.
std::string le(unsigned v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// Two uppercase hex digits per byte, high half first, so a byte of 0xAF becomes "AF". This is the
// form the layout text takes inside braces.
std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Makes the peer exist first; qobject_cast gives null when the native widget is not a W.
template <class W> W* widgetOf(TControl* c) {
    c->PeerNeeded();
    return c->Peer() ? qobject_cast<W*>(static_cast<QWidget*>(c->Peer()->NativeWidget())) : nullptr;
}

TEST(ImageStreamTest, RefusesBrokenStreamsWithAReasonAndAnOffset) {
    const std::string image = Png(2, 2, Qt::red);
    // Magic, then width and height of two bytes each, for 8 bytes; the image count follows at
    // offset 8.
    const std::string header = "KIL1" + le(16, 2) + le(16, 2);
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
        std::size_t offset;
    };
    // Offsets follow the layout: the size fields start at 4, the count at 8, the first image's
    // four-byte length at 10 and its data at 14. The zero width and the 257 height both report
    // offset 4, the start of the size fields. The trailing byte sits just past the one image, at
    // 14 + image.size().
    const Case cases[] = {
        {"empty", "", "Not an image list stream", 0},
        {"wrong magic", "KIL2" + le(16, 2) + le(16, 2) + le(0, 2), "Not an image list stream", 0},
        {"short header", "KIL1" + le(16, 2), "header is cut short", 6},
        {"zero width", "KIL1" + le(0, 2) + le(16, 2) + le(0, 2), "size out of range", 4},
        {"huge height", "KIL1" + le(16, 2) + le(257, 2) + le(0, 2), "size out of range", 4},
        {"too many", header + le(1025, 2), "Too many images", 8},
        {"no length", header + le(1, 2) + "ab", "length is cut short", 10},
        {"tiny length", header + le(1, 2) + le(3, 4) + "abc", "length out of range", 10},
        {"length past the end", header + le(1, 2) + le(100, 4) + image.substr(0, 20),
         "data is cut short", 14},
        {"not an image", header + le(1, 2) + le(8, 4) + "GIF89a!!", "neither PNG nor BMP", 14},
        {"trailing bytes",
         header + le(1, 2) + le(static_cast<unsigned>(image.size()), 4) + image + "x",
         "after the last image", 14 + image.size()},
    };
    // Every case must be refused with a message containing its reason and the exact offset
    // expected.
    for (const Case& c : cases) {
        TImageStreamResult r = DecodeImageListStream(c.bytes);
        EXPECT_FALSE(r) << c.name;
        EXPECT_NE(r.Error.find(c.reason), AnsiString::npos) << c.name << ": " << r.Error;
        EXPECT_EQ(r.Offset, c.offset) << c.name;
    }
    TImageListData data{16, 16, {image, image}};
    TImageStreamResult back = DecodeImageListStream(EncodeImageListStream(data));
    ASSERT_TRUE(back) << back.Error;
    EXPECT_EQ(back.Data.Images, data.Images);
    // Encoding checks the images too: bytes that do not decode are refused instead of being
    // written out.
    EXPECT_THROW(EncodeImageListStream(TImageListData{16, 16, {"not an image"}}), EInvalidGraphic);
}

TEST(ImageListTest, HoldsDecodableImagesAndStreamsThemFromALayout) {
    TImageList list;
    EXPECT_THROW(list.Add("plain text, not an image"), EInvalidGraphic);
    // The right signature but nothing decodable behind it.
    EXPECT_THROW(list.Add(std::string("\x89PNG\r\n\x1a\n", 8) + "garbage"), EInvalidGraphic);
    // Indices count from 0 in the order added; an 8 x 8 image is taken beside a 16 x 16 one.
    EXPECT_EQ(list.Add(Png(16, 16, Qt::red)), 0);
    EXPECT_EQ(list.Add(Png(8, 8, Qt::blue)), 1);
    std::string bytes;
    EXPECT_TRUE(list.GetBitmap(1, bytes));
    // With two images, index 2 is past the end, so GetBitmap reports failure rather than throwing.
    EXPECT_FALSE(list.GetBitmap(2, bytes));
    EXPECT_THROW(list.Delete(5), EListError);

    TForm form;
    // The layout carries the list as a hex-encoded stream and the picture as hex-encoded PNG
    // bytes.
    form.LoadLayout("object frmImages: TForm\n  object ImageList1: TImageList\n"
                    "    Bitmap = {" +
                    hexOf(list.SaveToStream()) +
                    "}\n  end\n  object imgLogo: TImage\n    Stretch = True\n"
                    "    Picture.Data = {" +
                    hexOf(Png(4, 2, Qt::green)) + "}\n  end\nend\n");
    auto* loaded = dynamic_cast<TImageList*>(form.FindComponent("ImageList1"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Count(), 2);
    EXPECT_EQ(loaded->Image(1), list.Image(1));
    auto* image = dynamic_cast<TImage*>(form.FindComponent("imgLogo"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Picture()->Width(), 4);
    EXPECT_EQ(image->Picture()->Height(), 2);

    // A refused stream names the property and the reason.
    TForm bad;
    // A stream holding only the magic is cut short in its header; loading must throw EReadError
    // with that reason.
    try {
        bad.LoadLayout("object frmBad: TForm\n  object il: TImageList\n"
                       "    Bitmap = {4B494C31}\n  end\nend\n");
        FAIL() << "a cut stream was accepted";
    } catch (const EReadError& e) {
        EXPECT_NE(e.Message().find("cut short"), AnsiString::npos) << e.Message();
    }
}

TEST(ImageListTest, ToolButtonsShowTheirImageAndForgetAFreedList) {
    TForm form;
    form.SetBounds(0, 0, 300, 200);
    auto* images = new TImageList(&form);
    images->Add(Png(16, 16, Qt::red));
    auto* bar = new TToolBar(&form);
    bar->SetParent(&form);
    auto* button = new TToolButton(&form);
    button->SetParent(bar);
    button->SetImageIndex(0);
    // The list is attached after the button's index is set, so the icon must appear when the list
    // arrives.
    bar->SetImages(images);
    form.Show();
    testdriver::ProcessMessages();
    auto* qb = widgetOf<QToolButton>(button);
    ASSERT_NE(qb, nullptr);
    EXPECT_FALSE(qb->icon().isNull());
    QImage shown = qb->icon().pixmap(16, 16).toImage();
    // The centre pixel of the 16 x 16 icon shows that the red image itself is drawn.
    EXPECT_EQ(shown.pixelColor(8, 8), QColor(Qt::red));
    // Freeing the list clears the bar's reference and the button's icon, so neither is left
    // pointing at a freed list.
    delete images;
    EXPECT_EQ(bar->Images(), nullptr);
    EXPECT_TRUE(qb->icon().isNull());
    form.Hide();
}

TEST(ImageTest, APictureIsDrawnWhereStretchAndCenterPutIt) {
    TForm form;
    form.SetBounds(0, 0, 300, 200);
    auto* image = new TImage(&form);
    image->SetParent(&form);
    image->SetBounds(0, 0, 40, 20);
    image->Picture()->SetData(Png(10, 10, Qt::blue));
    struct Case {
        bool stretch;
        bool center;
        bool proportional;
        TRect dest;
    };
    // The 10 x 10 picture sits in a 40 x 20 box. Centred, it is offset by (40-10)/2 = 15 and
    // (20-10)/2 = 5. Proportional stretch scales by min(40/10, 20/10) = 2 to 20 x 20, which
    // centred starts at x = (40-20)/2 = 10.
    const Case cases[] = {
        {false, false, false, Rect(0, 0, 10, 10)},
        {false, true, false, Rect(15, 5, 25, 15)},
        {true, false, false, Rect(0, 0, 40, 20)},
        {true, true, true, Rect(10, 0, 30, 20)},
    };
    form.Show();
    for (const Case& c : cases) {
        image->SetStretch(c.stretch);
        image->SetCenter(c.center);
        image->SetProportional(c.proportional);
        EXPECT_EQ(image->DestRect(), c.dest);
        auto* label = widgetOf<QLabel>(image);
        ASSERT_NE(label, nullptr);
        QImage drawn = label->pixmap().toImage();
        // The centre of each expected rectangle must be blue in the pixmap shown, which checks
        // that the drawing really lands there.
        QPoint inside((c.dest.Left + c.dest.Right) / 2, (c.dest.Top + c.dest.Bottom) / 2);
        EXPECT_EQ(drawn.pixelColor(inside), QColor(Qt::blue));
    }
    EXPECT_THROW(image->Picture()->SetData("nonsense"), EInvalidGraphic);

    // From a file; a missing file or one that is no image leaves the picture as it was.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string path = dir.filePath("logo.png").toStdString();
    // Writes a real 6 x 3 PNG to load from.
    QImage(6, 3, QImage::Format_RGB32).save(QString::fromStdString(path), "PNG");
    image->Picture()->LoadFromFile(path);
    EXPECT_EQ(image->Picture()->Width(), 6);
    EXPECT_THROW(image->Picture()->LoadFromFile(path + ".missing"), EFOpenError);
    std::string text = dir.filePath("note.txt").toStdString();
    QFile note(QString::fromStdString(text));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("not a picture");
    note.close();
    EXPECT_THROW(image->Picture()->LoadFromFile(text), EInvalidGraphic);
    // The refused text file leaves the earlier 6-pixel width in place.
    EXPECT_EQ(image->Picture()->Width(), 6);
    // Saved and read back; a disk that takes no more bytes is an error, not a saved picture.
    const std::string copy = dir.filePath("copy.png").toStdString();
    image->Picture()->SaveToFile(copy);
    // Emptying the data first proves that the width read next comes from the saved file.
    image->Picture()->SetData("");
    image->Picture()->LoadFromFile(copy);
    EXPECT_EQ(image->Picture()->Width(), 6);
    // /dev/full opens but refuses every write, so the failure shows up as an error.
    EXPECT_THROW(image->Picture()->SaveToFile("/dev/full"), EFilerError);
    // A directory cannot be created as a file, so creating it fails.
    EXPECT_THROW(image->Picture()->SaveToFile(dir.path().toStdString()), EFCreateError);
    form.Hide();
}

struct ChangeCounter {
    int changes = 0;
    void changed(TObject*) { ++changes; }
};

TEST(PictureQtTest, KeptSizesAreTheDecodedSizes) {
    // The window system's own decoding is the reference; a picture keeps the size it measured.
    const auto decoded = [](const std::string& bytes) {
        QImage image;
        image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                           static_cast<int>(bytes.size()));
        return std::pair(image.width(), image.height());
    };
    QImage wide(7, 3, QImage::Format_RGB32);
    wide.fill(Qt::green);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    // A BMP covers decoding of a format other than PNG.
    wide.save(&buffer, "BMP");
    // Each entry differs in size from the one before, so each Assign changes the copy's size; the
    // empty entry comes last.
    const std::string images[] = {Png(4, 2, Qt::red), Png(1, 1, Qt::blue), bmp.toStdString(),
                                  Png(32, 16, Qt::black), ""};
    ChangeCounter counter;
    TPicture copy;
    copy.OnChange = TNotifyEvent::bind<&ChangeCounter::changed>(&counter);
    // Kept across the loop, so each SetData replaces bytes that were already measured.
    TPicture previous;
    for (const std::string& bytes : images) {
        SCOPED_TRACE(bytes.size());
        TPicture picture;
        picture.SetData(bytes);
        const std::pair<int, int> expected = decoded(bytes);
        EXPECT_EQ(std::pair(picture.Width(), picture.Height()), expected);
        // Asked twice, and passed on by Assign over a picture of another size.
        EXPECT_EQ(std::pair(picture.Width(), picture.Height()), expected);
        const int before = counter.changes;
        copy.Assign(&picture);
        // Assign must fire exactly one change notification.
        EXPECT_EQ(counter.changes, before + 1);
        EXPECT_EQ(copy.Data(), bytes);
        EXPECT_EQ(std::pair(copy.Width(), copy.Height()), expected);
        // Bytes that do not decode leave the bytes and the size as they were.
        std::string broken = Png(5, 5, Qt::red);
        // Cut to 24 bytes, the start of a PNG is kept but the image cannot be decoded.
        broken.resize(24);
        EXPECT_THROW(copy.SetData(broken), EInvalidGraphic);
        EXPECT_EQ(copy.Data(), bytes);
        EXPECT_EQ(std::pair(copy.Width(), copy.Height()), expected);
        // A picture that measured other bytes before measures the new ones.
        previous.SetData(bytes);
        EXPECT_EQ(std::pair(previous.Width(), previous.Height()), expected);
    }
}

} // namespace
} // namespace rt
