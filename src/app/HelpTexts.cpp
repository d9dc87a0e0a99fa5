/*
 * Builds the help text of each tab as a rich text page for Qt. A page index selects one of the
 * builder functions, which chains headings, paragraphs and terms on a temporary Page and ends with
 * html(), where the collected paragraphs are joined and wrapped in one document. Nothing is cached
 * or shared, so each request builds its page afresh. The texts quote button labels, colours and
 * limits that are defined elsewhere, and nothing ties the two together: a change to a label or a
 * limit has to be repeated here by hand.
 */
#include "app/HelpTexts.h"

#include <QStringList>

namespace app {

namespace {

// Every page shares one layout: centred bold underlined headings, body
// paragraphs, an empty paragraph between sections, and key terms in bold
// followed by a tab and their explanation. All at 10 pt.
class Page {
public:
    // Returns the page itself so that calls can be chained; the order of the calls is the order on
    // the page. The text goes into the markup unescaped, here and in para() and term(), so a
    // literal < or & has to be written as an entity.
    Page& heading(const QString& text)
    {
        // The empty paragraph separates sections, so the first heading gets none and the page
        // doesn't open with a blank line. The margins are all 0px, which leaves this paragraph as
        // the only vertical gap. Qt's own paragraph type marks it as empty, and the line break
        // inside gives it height.
        if (!parts_.isEmpty())
            parts_ << QStringLiteral("<p style=\"-qt-paragraph-type:empty; margin:0px;\"><br /></p>");
        parts_ << QStringLiteral("<p align=\"center\" style=\"margin:0px;\"><span style=\"font-size:10pt; "
                                 "font-weight:600; text-decoration: underline;\">%1</span></p>")
                      .arg(text);
        return *this;
    }
    // Two para() calls in a row give two paragraphs with no gap between them, since the blank line
    // comes from heading() alone.
    Page& para(const QString& text)
    {
        parts_ << QStringLiteral("<p style=\"margin:0px;\"><span style=\"font-size:10pt;\">%1</span></p>").arg(text);
        return *this;
    }
    // Lays out one name and its explanation on a line. The name needn't be a word: the export page
    // passes "1.", "2." and "3." to get numbered steps.
    Page& term(const QString& name, const QString& explanation)
    {
        // Both values go into one arg() call, which fills %1 and %2 in a single pass. With two
        // chained calls, a "%2" inside the name would be taken for the second marker and replaced
        // by the explanation.
        parts_ << QStringLiteral("<p style=\"margin:0px;\"><span style=\"font-size:10pt; font-weight:600;\">%1</span>"
                                 "<span style=\"font-size:10pt;\">\t%2</span></p>")
                      .arg(name, explanation);
        return *this;
    }
    // Leaves the parts as they are and returns a new string, so the result outlives the temporary
    // Page it came from.
    QString html() const
    {
        // The pre-wrap rule keeps the tab character that term() puts between name and explanation;
        // under HTML's normal white space handling it would shrink to a single space. The body's
        // 10pt is the default for the page, and the spans repeat it.
        return QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" "
                              "\"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
                              "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">\n"
                              "p, li { white-space: pre-wrap; }\n"
                              "</style></head><body style=\"font-size:10pt; font-weight:400; font-style:normal;\">\n")
               + parts_.join(QStringLiteral("\n")) + QStringLiteral("\n</body></html>");
    }

private:
    // One paragraph per entry, in page order. A heading after other content adds two, the gap and
    // itself: the Boundary Input page makes five calls (heading, para, heading, para, para) and
    // ends with six entries.
    QStringList parts_;
};

// The colours are written as red, green, blue, while a cv::Vec3b in OpenCV's usual order holds
// blue first: land, #9644C0, is red 150, green 68, blue 192, and so 192, 68, 150 there. The
// recommended size keeps the rule of 64 that the text gives: 5632 is 88 x 64 and 2048 is 32 x 64.
QString landInput()
{
    // The temporary Page lives until the end of the whole return expression, so the references
    // passed along the chain stay valid up to html(). Keeping the reference that heading() or
    // para() returns in a variable, without html(), would leave it dangling.
    return Page()
        .heading("What Does It Do?")
        .para("The land map tells the program which pixels are sea, which are lake and which are land. Every other "
              "map is built on top of it, and its size sets the resolution of the whole map: every map you load "
              "later must have exactly the same size. 5632 x 2048 is the recommended size, and both sides must be "
              "multiples of 64.")
        .heading("How To Make One")
        .para("Draw it by hand in any image editor using only these three colours, save it as a 24-bit bitmap "
              "and drop it onto this tab:")
        .term("Land", "#9644C0")
        .term("Sea", "#051412")
        .term("Lake", "#00FF00")
        .para("Pixels of slightly wrong colours (from soft brushes or resizing, for example) are corrected to the "
              "nearest of the three when the map is dropped, and you are told how many there were.")
        .para("You can also generate the land map from a height map with the options at the bottom right:")
        .term("Open File", "choose the height image, or type its path into the box.")
        .term("Sea Level", "heights above this value become land, the rest sea.")
        .term("Coast Smoothing", "how much the coastline is rounded off.")
        .term("Invert", "swaps high and low, for images where dark means high.")
        .term("Generate", "builds the land map from these settings.")
        .heading("Check For Small Islands")
        .para("The smallest province the game accepts is 8 pixels. With \"Check For Small Islands\" switched on, "
              "a dropped land map that holds islands smaller than that (see \"Min Island Size\") is not accepted: "
              "the islands are shown circled in red so you can find them, fix them and drop the map again.")
        .html();
}

// Ten colours, one per biome. They are a different set from the land map's three, even where the
// meaning is close: a lake is #00FF00 on the land map and #00FFFF here, and the sea is #051412
// there and #0000FF here. The quoted "Generate Plains World" is the label of ButtonTerrainPlains
// in the button table.
QString terrainInput()
{
    return Page()
        .heading("What Does It Do?")
        .para("The terrain input map gives the biome of every part of the world. The province, height, colour, "
              "river and terrain map generators all follow it. It is not the game's terrain texture map: that one "
              "is made on the Terrain Map tab.")
        .heading("How To Make One")
        .para("Press \"Generate Plains World\" to make all land plains as a base. Save it, paint the biomes over "
              "it in an image editor with the colours below, and drop it back onto this tab.")
        .term("Plains", "#FF8142")
        .term("Forest", "#59C755")
        .term("Hills", "#F8FF99")
        .term("Jungle", "#7FBF00")
        .term("Marsh", "#4C6023")
        .term("Mountain", "#7C877D")
        .term("Desert", "#FF3F00")
        .term("Ocean", "#0000FF")
        .term("Lakes", "#00FFFF")
        .term("Urban", "#9B00FF")
        .para("Colours that are slightly off are corrected to the nearest of these when the map is dropped. The "
              "image must be a 24-bit bitmap of the same size as the land map.")
        .html();
}

// The two terms are presets and carry the labels of ButtonProvSizeMerc and ButtonProvSizeUni.
// "Bottom right" refers to the Province Size group box, placed at x 710 in the group table, so
// moving that box makes the text untrue.
QString provinceSizeInput()
{
    return Page()
        .heading("What Does It Do?")
        .para("The province size map is a greyscale image that sets how large the land provinces are in each "
              "part of the world: white areas get the largest land provinces (\"Land Province Max\"), black areas "
              "the smallest (\"Land Province Min\"), and grey areas something in between.")
        .para("Sea and lake provinces are sized by their distance from the coast, within the sea and lake sizes "
              "at the bottom right. The sizes are on an arbitrary scale: try a few values and compare the results.")
        .heading("How To Make One")
        .para("Use one of the presets, or paint your own greyscale image of the land map's size and drop it "
              "onto this tab.")
        .term("Mercator Distribution", "provinces near the equator are smaller than those near the poles, as the "
                                       "map stretches towards the poles.")
        .term("Uniform Province Size", "the same province size everywhere (a uniform distribution).")
        .html();
}

// States the same rule as the note on the Boundary Input tab, that provinces and states don't
// cross a line, so the two have to agree. The brightness limit of 10 is a plain number in the text
// and doesn't follow the code that reads the map.
QString boundaryInput()
{
    return Page()
        .heading("What Does It Do?")
        .para("This map is optional. It holds boundary lines that provinces and states align to: no province or "
              "state crosses a line, so you can mark borders, regions or anything else the map should respect.")
        .heading("How To Make One")
        .para("Make a white image with black boundary lines. The lines must be one pixel thick and continuous, "
              "without gaps. Any pixel with a brightness below 10 counts as boundary.")
        .para("Save it as a 24-bit bitmap of the same size as the land map and drop it onto this tab.")
        .html();
}

// The limits are typed into the text, so a changed limit has to be changed here too. The ocean
// size holds for the size named beside it: 5632 x 2048 is 11,534,336 pixels, of which 5,000 are
// about 0.04 percent. The note in the Game Limits box on this tab sums up the same clean-up in one
// line.
QString provinceMap()
{
    return Page()
        .heading("What Does It Do?")
        .para("The province map gives every province of the game its own colour; the definitions file "
              "(definition.csv) that goes with it lists each province's id, colour, type, coast, terrain and continent.")
        .heading("How To Make One")
        .para("Press \"Generate\" to build the provinces from the maps of the earlier tabs: the land map, the "
              "terrain input map, the province size map and the optional boundary map. \"Save\" writes the image "
              "and then the definitions file.")
        .term("Provinces Don't Cross Rivers", "becomes available once a valid river map is loaded or generated "
                                              "on the River Map tab; rivers then act like boundaries.")
        .heading("Fit the Game")
        .para("Ticked (the default), Generate first cleans the land map for the game: a sea with no way to a large "
              "ocean (under about 5,000 pixels at 5632 x 2048) becomes a lake, since ships built there could never "
              "leave it; lakes and islands under 8 pixels are filled. Past about 21,000 provinces or 65,536 borders "
              "the game stops drawing borders, so the province sizes of the Province Size Input tab are raised as "
              "far as the map needs (a message says by how much). No province is left under 8 pixels, the coastal "
              "flags are the ones the game works out from the map, and the export keeps straits and sea regions at "
              "the base game's scale. The box below the button shows the counts; red means over the limits.")
        .para("Unticked, the provinces are made exactly from the sizes you set, whatever the game makes of them.")
        .heading("Loading Existing Province Maps")
        .para("Drop the province bitmap and its definitions file onto this tab together. A land map and a terrain "
              "input map are derived from them, so you can carry on with the later tabs.")
        .html();
}

// The warning about the many files and the empty folder also stands on the tab itself, as two rows
// of the note table. "Generate" and "Save State Files" are the labels of that tab's two buttons.
QString stateOutput()
{
    return Page()
        .heading("What Does It Do?")
        .para("The state generator groups the land provinces into states. The picture only shows the states; "
              "the real output is one text file per state, blank apart from the generated data (the state's "
              "provinces), ready for you to fill in.")
        .heading("How To Make One")
        .term("State Size", "the average number of provinces per state.")
        .term("State Variation", "how regular the states are in size and shape.")
        .para("Press \"Generate\", then \"Save State Files\" and choose a folder. Many files are written, often "
              "thousands, so use an empty folder and check the path before you confirm.")
        .html();
}

// With sea level at 94 and the top at 255, land has 255 - 94 = 161 steps above the sea. The second
// heading repeats the title of groupBox_17, and "top left" is where the group table puts the key,
// at 10, 10.
QString heightMap()
{
    return Page()
        .heading("What Does It Do?")
        .para("The height map gives the height of every pixel: 94 is sea level and 255 the highest mountain. "
              "The game draws its relief from it, and the world normal, river and terrain maps are built on it.")
        .heading("How To Make One")
        .para("Drop any image onto this tab, or generate one from the terrain input map with these sliders:")
        .term("Desert Smoothing", "how flat and smooth deserts are.")
        .term("Plains Roughness", "how uneven the plains are.")
        .term("Plains Noise", "the amount of fine noise on the plains.")
        .term("Hills Height", "how high the hills rise.")
        .term("Mountain Height", "how high the mountains rise.")
        .term("Mountain Noise", "how rugged the mountains are.")
        .para("The \"Sea Level Indicator\" in the key at the top left draws the sea over the display only; the "
              "saved map is not changed by it.")
        .heading("Adjust Height Map Scale")
        .term("Input Sea Level", "the height that is sea level in the current map.")
        .term("Output Max Height", "the height the highest point is scaled to.")
        .term("Force Coast to Align with Land Map", "keeps the coast where the land map has it; recommended.")
        .para("Press \"Update\" to apply the new scale.")
        .html();
}

// "Update" and "Save" are the labels of ButtonWorldNormalUpdate and ButtonWorldNormalSave; the two
// terms describe settings, not buttons.
QString worldNormal()
{
    return Page()
        .heading("What Does It Do?")
        .para("The world normal map encodes the angle of the surface at every point, which the game uses to "
              "shade the map. It is based on the height map and rebuilt whenever the height map changes.")
        .heading("How To Make One")
        .term("Normal Smoothing", "how sharp the shadows are; higher values give softer shading.")
        .term("Gradient Limit", "the maximum brightness or shadow of a slope.")
        .para("Press \"Update\" to apply the settings, and \"Save\" to write the map.")
        .html();
}

// The converter's address is a macro that has to expand to a string literal, because the compiler
// joins it with the literals on either side; a build that doesn't define it fails here. The spaces
// around its name are needed too: written directly after a closing quote, it would be read as a
// literal suffix. Its text enters the markup unescaped, and no anchor tag is put around it.
QString colourMap()
{
    return Page()
        .heading("What Does It Do?")
        .para("The colour map gives the land its colour. In the game it is the file "
              "colormap_rgb_cityemissivemask_a.dds.")
        .heading("How To Make One")
        .para("Drop any image onto this tab to use it as the colour map, or generate one from the terrain input "
              "and height maps:")
        .term("Desert Moisture", "how dry and sandy the deserts look.")
        .term("Forest Moisture", "how lush and green the forests look.")
        .heading("Format Issues")
        .para("The game needs the colour map as a DDS file. Export to Game writes the generated colour map as "
              "DDS by itself, and \"Save\" can write a DDS file too (choose DirectDraw Surface). A bitmap you "
              "saved and edited can be converted with an image editor that writes DDS files, or an online tool "
              "such as " VELLMARK_CONVERTER_URL ", and linked on the Export to Game tab.")
        .html();
}

// The paragraph on hand-made maps ends with a colon that leads into the terms, so the three
// settings have to follow it directly; a paragraph put between them would break the sentence.
QString riverMap()
{
    return Page()
        .heading("What Does It Do?")
        .para("The river map marks the rivers with their sources and deltas, in the colours the game reads.")
        .heading("How To Make One")
        .para("A hand-made river map should be dropped onto this tab and saved again, so that its colour table "
              "suits the game. To generate rivers instead:")
        .term("Number of Rivers", "how many rivers are drawn.")
        .term("River Random Wander", "how much the rivers meander.")
        .term("Add to Existing Rivers", "adds the new rivers to the current map instead of starting afresh.")
        .html();
}

// The remark about the old algorithm matches the note under the Generate button of the Terrain Map
// tab. When the generator changes, both texts need the change.
QString terrainMap()
{
    return Page()
        .heading("What Does It Do?")
        .para("The terrain map sets the game's terrain textures: which ground is drawn where on the map.")
        .heading("How To Make One")
        .para("A hand-made terrain map should be dropped onto this tab and saved again, so that its colour table "
              "suits the game.")
        .para("\"Generate\" uses an old algorithm that builds the map from the other maps. Its result is meant as "
              "a base for your own editing rather than a finished map.")
        .html();
}

// The longest page. NAME stands in capitals for the mod's name because a placeholder in angle
// brackets would be parsed as a tag and vanish from the page. The island limit is a share of the
// map, so it grows with the size: 1/4096 of 5632 x 2048 is 2,816 pixels. The advice to leave the
// colour map path empty is also given by a note in the Mod Export box.
QString exportToGame()
{
    return Page()
        .heading("What Does It Do?")
        .para("Installs everything you made as a mod in the game's mod folder: the maps, the definitions file, "
              "the state files, the mod descriptor, and the files a new map needs besides (strategic regions "
              "with their weather, buildings, supply nodes and railways, names). A resolution of 5632 x 2048 "
              "is recommended.")
        .heading("Countries")
        .para("With \"Countries\" ticked (the default) the export also makes the world playable: every state "
              "gets an owner, people (manpower), a category and a victory point, and the mod gets the countries "
              "themselves with their flags, capitals, leaders, small armies, names and two start dates of its "
              "own, 1936 and 1939. With a boundary map each area that its lines enclose becomes a country; "
              "without one, countries grow over touching states, about \"Country Size\" states each. An "
              "island too small to be a country (under 1/4096 of the map) joins the nearest country across the "
              "water. Nothing is random: the same maps always give the same countries.")
        .para("Untick it to export the map alone, with blank states and no countries.")
        .heading("How To Install")
        .term("1.", "Type the mod's name: a plain folder name.")
        .term("2.", "Leave the colour map path empty to export the generated colour map, or link a DDS colour "
                    "map of your own with \"Open File\".")
        .term("3.", "Click \"Export To Game\" and wait for the message that the mod has been installed.")
        .para("If the program cannot find the mod folder, you are asked to locate it by hand. It is normally "
              "Documents\\Paradox Interactive\\Hearts of Iron IV\\mod on Windows, "
              "~/.local/share/Paradox Interactive/Hearts of Iron IV/mod on Linux.")
        .para("The new mod is written beside the old one and checked, and only then takes its place. If the "
              "export fails or is stopped part way (a full disk, a crash, a closed window), the mod folder "
              "holds the old mod as it was, or the whole new one; the next export of the same name tidies up "
              "what was left. One mod is exported at a time: a second export of the same name, from another "
              "window, is told to wait.")
        .heading("Getting The Previous Mod Back")
        .para("When an export replaces a mod, the mod it replaced is kept beside it in the game's mod folder: "
              "the folder as NAME.previous and its descriptor as NAME.mod.previous (NAME being the mod's "
              "name). The launcher does not list them. To go back to that version, close the launcher, delete "
              "the folder NAME and the file NAME.mod, then rename NAME.previous to NAME and NAME.mod.previous "
              "to NAME.mod.")
        .para("Only one previous version is kept: the next export that replaces the mod replaces it too. "
              "Untick \"Keep Previous Mod\" to export without keeping one (an older NAME.previous then stays "
              "as it is).")
        .heading("How To Run")
        .para("Start the game's launcher, enable the mod in your playset and play.")
        .heading("Check Mod")
        .para("Checks any map mod folder, this program's or another, against the game's rules for map mods. "
              "The map above shows the problems: red ones stop the game from loading the map or crash it, "
              "yellow ones are logged and the game goes on; small ones are circled. Every problem is listed "
              "in a window you can copy from.")
        .html();
}

} // namespace

// The cases follow the row order of the page table: 4 is Province Map there and provinceMap()
// here. A page inserted in that table shifts the numbers after it, and without the same shift here
// each later tab would show its neighbour's help.
QString HelpPageHtml(int page)
{
    switch (page) {
    case 0: return landInput();
    case 1: return terrainInput();
    case 2: return provinceSizeInput();
    case 3: return boundaryInput();
    case 4: return provinceMap();
    case 5: return stateOutput();
    case 6: return heightMap();
    case 7: return worldNormal();
    case 8: return colourMap();
    case 9: return riverMap();
    case 10: return terrainMap();
    case 11: return exportToGame();
    // An index outside 0 to 11, kCentralWidget's -1 among them, gives a null string, which a
    // caller can tell from a real page with isEmpty().
    default: return QString();
    }
}

} // namespace app
