// Usage: vantor_picture_gen <font.ttf> <output folder> <file name>...
//
// Writes each named picture as a PNG (or as pixel rows, for a name ending in
// ".pixels"; or an icon shape as path data) into the output folder. Every
// name must be registered; a registered name that is not asked for is
// reported, so the CMake lists and the drawing code cannot drift apart
// unnoticed.

#include "PictureGenerator.h"
#include "PixelRows.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <functional>
#include <map>

namespace
{

juce::Image drawPicture(const vantor::pictures::Picture& picture)
{
    // Starts fully transparent, so pixels the draw function leaves alone keep zero alpha. The
    // software type keeps the pixels in ordinary memory.
    juce::Image image(juce::Image::ARGB, picture.width, picture.height, true, juce::SoftwareImageType());
    {
        // The inner scope ends the graphics context before the image is converted or handed on.
        juce::Graphics g(image);
        picture.draw(g, image.getBounds().toFloat());
    }

    // Pixel rows need this step too: PixelRows::write() returns nothing for an ARGB image, so a
    // picture with asPixelRows but not opaque fails to write.
    if (picture.opaque)
        image = image.convertedToFormat(juce::Image::RGB);

    return image;
}

bool writePicture(const juce::Image& image, const juce::File& file)
{
    // FileOutputStream opens an existing file at its end, so without the deletion a rebuild would
    // append to the old picture.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    // The flush comes before the status check, so that an error on the last buffered bytes is seen
    // as well.
    return out.openedOk() && png.writeImageToStream(image, out) && (out.flush(), out.getStatus().wasOk());
}

bool writePixelRows(const juce::Image& image, const juce::File& file)
{
    const auto rows = PixelRows::write(image);
    return !rows.isEmpty() && file.replaceWithData(rows.getData(), rows.getSize());
}

bool writeShape(const vantor::pictures::Shape& shape, const juce::File& file)
{
    const auto path = shape.make();
    file.deleteFile();
    juce::FileOutputStream out(file);
    // An empty path counts as a failure, so a shape that draws nothing is reported.
    if (!out.openedOk() || path.isEmpty())
        return false;

    path.writePathToStream(out);
    out.flush();
    return out.getStatus().wasOk();
}

// Returns 2 for too few arguments, 1 when the font, the folder or a name fails, otherwise 0. A
// failing name does not stop the ones after it.
int run(const juce::StringArray& args)
{
    using namespace vantor::pictures;

    if (args.size() < 2)
    {
        std::fprintf(stderr, "usage: vantor_picture_gen <font.ttf> <output folder> <file name>...\n");
        return 2;
    }

    juce::MemoryBlock fontData;
    if (!juce::File(args[0]).loadFileAsData(fontData))
    {
        std::fprintf(stderr, "vantor_picture_gen: cannot read font %s\n", args[0].toRawUTF8());
        return 1;
    }
    // Must come before the first draw function runs, since pictureFont() reads the typeface at
    // that moment.
    setPictureTypeface(juce::Typeface::createSystemTypefaceFor(fontData.getData(), fontData.getSize()));

    const juce::File folder(args[1]);
    if (!folder.createDirectory())
    {
        std::fprintf(stderr, "vantor_picture_gen: cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    using Writer = std::function<bool(const juce::File&)>;
    std::map<juce::String, Writer> byName;
    // The writers below hold references into this list and the image cache is keyed by its
    // elements' addresses, so it must neither change nor go away while they are in use.
    const auto pictures = collectPictures();
    // A picture written both ways is drawn once.
    std::map<const Picture*, juce::Image> drawn;
    const auto imageOf = [&drawn](const Picture& picture)
    {
        // A picture with one output is not cached, which frees its pixels once it is written.
        if (!picture.asPixelRows)
            return drawPicture(picture);
        // A first lookup inserts an invalid image, which marks the picture as not drawn yet.
        auto& image = drawn[&picture];
        if (!image.isValid())
            image = drawPicture(picture);
        return image;
    };
    for (const auto& picture : pictures)
    {
        // Nothing is drawn here; the work waits until the name is asked for. A later entry with
        // the same name replaces an earlier one.
        byName[picture.fileName] = [&picture, &imageOf](const juce::File& file)
        { return writePicture(imageOf(picture), file); };
        if (picture.asPixelRows)
            byName[picture.fileName.upToLastOccurrenceOf(".", false, false) + ".pixels"] =
                [&picture, &imageOf](const juce::File& file) { return writePixelRows(imageOf(picture), file); };
    }

    const auto shapes = collectShapes();
    for (const auto& shape : shapes)
        byName[shape.fileName] = [&shape](const juce::File& file) { return writeShape(shape, file); };

    int status = 0;
    for (int i = 2; i < args.size(); ++i)
    {
        const auto found = byName.find(args[i]);
        if (found == byName.end())
        {
            std::fprintf(stderr, "vantor_picture_gen: no picture is drawn for %s\n", args[i].toRawUTF8());
            status = 1;
            continue;
        }

        if (!found->second(folder.getChildFile(args[i])))
        {
            std::fprintf(stderr, "vantor_picture_gen: cannot write %s\n", args[i].toRawUTF8());
            status = 1;
        }
        // What stays in the map is what nobody asked for. A name given twice is therefore not
        // found the second time and sets the status to 1.
        byName.erase(found);
    }

    // Leftover names are reported without changing the exit status.
    for (const auto& unused : byName)
        std::fprintf(stderr, "vantor_picture_gen: %s is drawn but not listed in resources/CMakeLists.txt\n",
                     unused.first.toRawUTF8());

    // Drops the static reference while JUCE is still initialised, instead of leaving it to static
    // destruction after main().
    setPictureTypeface(nullptr);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // Declared first so that it outlives the arguments and everything run() creates.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    // Skips the program name, so args[0] is the font and args[1] the folder.
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    return run(args);
}
