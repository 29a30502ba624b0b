/*
 * Builds a small two-sheet spreadsheet package in memory, writes it to zip files and reads it back
 * with libzip, and checks saved packages for structural problems. templateParts returns a map from
 * part path to part bytes, writeZip stores such a map, and writeTemplate chains the two. readZip
 * returns the same kind of map from a file, so tests can edit parts, rewrite them with writeZip
 * and compare maps after a save. withClaimedPartSize patches the size fields of one entry in raw
 * zip bytes. packageProblems reads a package with readZip and uses pugixml to cross-check its
 * content types, relationships, XML namespaces, sheet names and sheet-scoped names.
 */
#include "TemplateBuilder.h"

#include <zip.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <cstring>
#include <pugixml.hpp>
#include <set>
#include <stdexcept>

namespace spreadsheet::testing {

// Defined outside the anonymous namespace; the extern declaration in the header gives this const
// pointer external linkage, so tests can name the logo part. The same value keys the PNG in
// templateParts and matches the ../media/image1.png target in the drawing's relationships.
const char* const kLogoPart = "xl/media/image1.png";

namespace {

// Prefixed to every XML part except the VML drawing; the declaration ends with CRLF before the
// root element.
const char* const kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const char* const kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Relationship types are this base plus a short name, e.g. kRelBase + "worksheet" gives
// ".../relationships/worksheet".
const std::string kRelBase = std::string(kRel) + "/";

// Renders a 24 by 12 image filled with one colour and PNG-encodes it into a byte array through a
// QBuffer, so the logo part needs no file on disk.
std::string logoPng() {
    QImage img(24, 12, QImage::Format_RGB32);
    img.fill(QColor(0, 80, 160));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes.toStdString();
}

}  // namespace

// Each key is a path inside the zip without a leading slash, and each value is the exact bytes of
// that part. Cross-references must agree between parts: an r:id in a sheet or the workbook names
// an Id in that part's .rels file, every part needs a Default extension or an Override in the
// content types, and table header cells hold the table's column names. options.macros switches the
// main content type, adds the vbaProject override and relationship rId7, sets codeName on
// workbookPr and on the Master sheet, and adds xl/vbaProject.bin.
std::map<std::string, std::string> templateParts(const TemplateOptions& options) {
    std::map<std::string, std::string> p;
    const std::string mainType =
        options.macros
            ? "application/vnd.ms-excel.sheet.macroEnabled.main+xml"
            : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
    // Defaults cover the bin parts (printer settings, macro project), png, rels, xml and vml parts
    // by extension, and Overrides name single parts. packageProblems accepts a part when either
    // its full name is overridden or its extension has a Default, so a new part with an unlisted
    // extension needs an entry here.
    p["[Content_Types].xml"] =
        std::string(kDecl) +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"bin\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.printerSettings\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"vml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
        mainType +
        "\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/"
        ">"
        "<Override PartName=\"/xl/worksheets/sheet2.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/"
        ">"
        "<Override PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "<Override PartName=\"/xl/sharedStrings.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
        "<Override PartName=\"/xl/calcChain.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/"
        ">"
        "<Override PartName=\"/xl/drawings/drawing1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>"
        "<Override PartName=\"/xl/comments1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml\"/>"
        "<Override PartName=\"/xl/tables/table1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml\"/>"
        "<Override PartName=\"/xl/theme/theme1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>"
        "<Override PartName=\"/docProps/core.xml\" "
        "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
        "<Override PartName=\"/docProps/app.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>" +
        (options.macros ? "<Override PartName=\"/xl/vbaProject.bin\" "
                          "ContentType=\"application/vnd.ms-office.vbaProject\"/>"
                        : "") +
        "</Types>";
    // Package-level relationships; rId1 leads a reader to xl/workbook.xml. Targets here are
    // relative to the package root, so packageProblems resolves them against an empty source.
    p["_rels/.rels"] =
        std::string(kDecl) +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId3\" Type=\"" +
        kRelBase +
        "extended-properties\" Target=\"docProps/app.xml\"/>"
        "<Relationship Id=\"rId2\" "
        "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
        "core-properties\" Target=\"docProps/core.xml\"/>"
        "<Relationship Id=\"rId1\" Type=\"" +
        kRelBase +
        "officeDocument\" Target=\"xl/workbook.xml\"/>"
        "</Relationships>";
    // Both docProps parts and the theme are fixed text that the round-trip tests expect to come
    // through a save unchanged.
    p["docProps/core.xml"] =
        std::string(kDecl) +
        "<cp:coreProperties "
        "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:creator>Quality</dc:creator>"
        "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2024-01-15T08:00:00Z</dcterms:created>"
        "</cp:coreProperties>";
    p["docProps/app.xml"] =
        std::string(kDecl) +
        "<Properties "
        "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
        "<Application>Report form</Application></Properties>";
    // Linked from the workbook relationships as rId3.
    p["xl/theme/theme1.xml"] =
        std::string(kDecl) +
        "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Forms\">"
        "<a:themeElements><a:clrScheme name=\"Forms\"><a:dk1><a:srgbClr val=\"000000\"/></a:dk1>"
        "<a:lt1><a:srgbClr val=\"FFFFFF\"/></a:lt1><a:dk2><a:srgbClr val=\"44546A\"/></a:dk2>"
        "<a:lt2><a:srgbClr val=\"E7E6E6\"/></a:lt2><a:accent1><a:srgbClr "
        "val=\"4472C4\"/></a:accent1>"
        "<a:accent2><a:srgbClr val=\"ED7D31\"/></a:accent2><a:accent3><a:srgbClr "
        "val=\"A5A5A5\"/></a:accent3>"
        "<a:accent4><a:srgbClr val=\"FFC000\"/></a:accent4><a:accent5><a:srgbClr "
        "val=\"5B9BD5\"/></a:accent5>"
        "<a:accent6><a:srgbClr val=\"70AD47\"/></a:accent6><a:hlink><a:srgbClr "
        "val=\"0563C1\"/></a:hlink>"
        "<a:folHlink><a:srgbClr val=\"954F72\"/></a:folHlink></a:clrScheme>"
        "<a:fontScheme name=\"Forms\"><a:majorFont><a:latin typeface=\"Calibri Light\"/><a:ea "
        "typeface=\"\"/>"
        "<a:cs typeface=\"\"/></a:majorFont><a:minorFont><a:latin typeface=\"Calibri\"/><a:ea "
        "typeface=\"\"/>"
        "<a:cs typeface=\"\"/></a:minorFont></a:fontScheme><a:fmtScheme "
        "name=\"Forms\"><a:fillStyleLst>"
        "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill><a:solidFill><a:schemeClr "
        "val=\"phClr\"/></a:solidFill>"
        "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:fillStyleLst><a:lnStyleLst>"
        "<a:ln w=\"6350\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln>"
        "<a:ln w=\"12700\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln>"
        "<a:ln w=\"19050\"><a:solidFill><a:schemeClr "
        "val=\"phClr\"/></a:solidFill></a:ln></a:lnStyleLst>"
        "<a:effectStyleLst><a:effectStyle><a:effectLst/></"
        "a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle>"
        "<a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst><a:bgFillStyleLst>"
        "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill><a:solidFill><a:schemeClr "
        "val=\"phClr\"/></a:solidFill>"
        "<a:solidFill><a:schemeClr "
        "val=\"phClr\"/></a:solidFill></a:bgFillStyleLst></a:fmtScheme></a:themeElements>"
        "</a:theme>";
    // Sheet order in <sheets> sets the zero-based localSheetId: 0 is Master, so Print_Area and
    // Print_Titles belong to Master, while LotCell and DataTotal are workbook-wide. The r:id
    // values rId1 and rId2 resolve through xl/_rels/workbook.xml.rels to sheet1.xml and
    // sheet2.xml. Only with macros does workbookPr carry a codeName.
    p["xl/workbook.xml"] =
        std::string(kDecl) + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\">" +
        (options.macros ? "<workbookPr codeName=\"ThisWorkbook\"/>" : "<workbookPr/>") +
        "<bookViews><workbookView xWindow=\"0\" yWindow=\"0\" windowWidth=\"28800\" "
        "windowHeight=\"12300\"/></bookViews>"
        "<sheets><sheet name=\"Master\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Data\" "
        "sheetId=\"2\" r:id=\"rId2\"/></sheets>"
        "<definedNames>"
        "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">Master!$A$1:$H$30</definedName>"
        "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">Master!$1:$2</definedName>"
        "<definedName name=\"LotCell\">Master!$B$3</definedName>"
        "<definedName name=\"DataTotal\">Data!$A$2</definedName>"
        "</definedNames><calcPr calcId=\"191029\"/></workbook>";
    // Targets are relative to xl/, so "worksheets/sheet1.xml" resolves to
    // xl/worksheets/sheet1.xml. The Ids must match the r:id attributes in workbook.xml, and rId7
    // for the macro project exists only when options.macros is set.
    p["xl/_rels/workbook.xml.rels"] =
        std::string(kDecl) +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
        kRelBase +
        "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"" +
        kRelBase +
        "worksheet\" Target=\"worksheets/sheet2.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"" +
        kRelBase +
        "theme\" Target=\"theme/theme1.xml\"/>"
        "<Relationship Id=\"rId4\" Type=\"" +
        kRelBase +
        "styles\" Target=\"styles.xml\"/>"
        "<Relationship Id=\"rId5\" Type=\"" +
        kRelBase +
        "sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "<Relationship Id=\"rId6\" Type=\"" +
        kRelBase + "calcChain\" Target=\"calcChain.xml\"/>" +
        (options.macros ? "<Relationship Id=\"rId7\" "
                          "Type=\"http://schemas.microsoft.com/office/2006/relationships/"
                          "vbaProject\" Target=\"vbaProject.bin\"/>"
                        : "") +
        "</Relationships>";
    // fonts: 0 default, 1 title (bold 14), 2 red for the conditional format's look
    p["xl/styles.xml"] =
        std::string(kDecl) + "<styleSheet xmlns=\"" + kMain +
        "\">"
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></numFmts>"
        "<fonts count=\"2\"><font><sz val=\"11\"/><color theme=\"1\"/><name "
        "val=\"Calibri\"/><family val=\"2\"/><scheme val=\"minor\"/></font>"
        "<font><b/><sz val=\"14\"/><color theme=\"1\"/><name val=\"Calibri\"/><family "
        "val=\"2\"/><scheme val=\"minor\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
        "patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
        "<border><left style=\"thin\"><color indexed=\"64\"/></left><right style=\"thin\"><color "
        "indexed=\"64\"/></right>"
        "<top style=\"thin\"><color indexed=\"64\"/></top><bottom style=\"thin\"><color "
        "indexed=\"64\"/></bottom><diagonal/></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
        "borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
        "xfId=\"0\"/>"
        "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" "
        "applyAlignment=\"1\"><alignment horizontal=\"center\"/></xf>"
        "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" "
        "applyNumberFormat=\"1\" applyBorder=\"1\"/>"
        "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" "
        "applyBorder=\"1\"/></cellXfs>"
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
        "builtinId=\"0\"/></cellStyles>"
        "<dxfs count=\"1\"><dxf><font><color rgb=\"FFFF0000\"/></font></dxf></dxfs>"
        "<tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium2\" "
        "defaultPivotStyle=\"PivotStyleLight16\"/>"
        "</styleSheet>";
    // Cells with t="s" hold a zero-based index into this list: 0 is the title in A1, 5 and 6 are
    // the table headers Name and Value in A20:B20, 7 is the two-run rich text read back as "Rich
    // text" in C3, and 8 ("Part A") fills A21, A22 and Data!B1. Adding or reordering entries
    // shifts every such index. xml:space="preserve" keeps the leading space of " text".
    p["xl/sharedStrings.xml"] =
        std::string(kDecl) + "<sst xmlns=\"" + kMain +
        "\" count=\"9\" uniqueCount=\"9\">"
        "<si><t>Inspection "
        "report</t></si><si><t>Lot</t></si><si><t>ID</t></si><si><t>Nominal</t></si>"
        "<si><t>Measured</t></si><si><t>Name</t></si><si><t>Value</t></si>"
        "<si><r><rPr><b/><sz val=\"11\"/><rFont val=\"Calibri\"/></rPr><t>Rich</t></r><r><t "
        "xml:space=\"preserve\"> text</t></r></si>"
        "<si><t>Part A</t></si></sst>";
    // Master: title merged over A1:H1, lot in B3 (with a note), header row 5, value rows
    // 6-8 with a shared formula in D, a sum in C10, a table over A20:B22.
    p["xl/worksheets/sheet1.xml"] =
        std::string(kDecl) + "<worksheet xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\">" +
        (options.macros ? "<sheetPr codeName=\"Sheet1\"/>" : "") +
        "<dimension ref=\"A1:H22\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">"
        "<selection activeCell=\"B3\" sqref=\"B3\"/></sheetView></sheetViews>"
        "<sheetFormatPr defaultRowHeight=\"15\"/>"
        "<cols><col min=\"1\" max=\"1\" width=\"12.7109375\" customWidth=\"1\"/><col min=\"2\" "
        "max=\"8\" width=\"15.7109375\" customWidth=\"1\"/></cols>"
        "<sheetData>"
        "<row r=\"1\" spans=\"1:8\" ht=\"24\" customHeight=\"1\"><c r=\"A1\" s=\"1\" "
        "t=\"s\"><v>0</v></c><c r=\"B1\" s=\"1\"/><c r=\"H1\" s=\"1\"/></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>1</v></c><c r=\"B3\"><v>4711</v></c><c r=\"C3\" "
        "t=\"s\"><v>7</v></c></row>"
        "<row r=\"5\"><c r=\"A5\" s=\"3\" t=\"s\"><v>2</v></c><c r=\"B5\" s=\"3\" "
        "t=\"s\"><v>3</v></c><c r=\"C5\" s=\"3\" t=\"s\"><v>4</v></c></row>"
        "<row r=\"6\"><c r=\"A6\" s=\"3\"/><c r=\"B6\" s=\"2\"><v>10.5</v></c><c r=\"C6\" "
        "s=\"2\"/><c r=\"D6\"><f t=\"shared\" ref=\"D6:D8\" si=\"0\">B6*2</f><v>21</v></c></row>"
        "<row r=\"7\"><c r=\"A7\" s=\"3\"/><c r=\"B7\" s=\"2\"><v>20.25</v></c><c r=\"C7\" "
        "s=\"2\"/><c r=\"D7\"><f t=\"shared\" si=\"0\"/><v>40.5</v></c></row>"
        "<row r=\"8\"><c r=\"A8\" s=\"3\"/><c r=\"B8\" s=\"2\"><v>-3</v></c><c r=\"C8\" "
        "s=\"2\"/><c r=\"D8\"><f t=\"shared\" si=\"0\"/><v>-6</v></c></row>"
        "<row r=\"10\"><c r=\"C10\"><f>SUM(C6:C8)</f><v>0</v></c></row>"
        "<row r=\"20\"><c r=\"A20\" t=\"s\"><v>5</v></c><c r=\"B20\" t=\"s\"><v>6</v></c></row>"
        "<row r=\"21\"><c r=\"A21\" t=\"s\"><v>8</v></c><c r=\"B21\"><v>1</v></c></row>"
        "<row r=\"22\"><c r=\"A22\" t=\"s\"><v>8</v></c><c r=\"B22\"><v>2</v></c></row>"
        "</sheetData>"
        "<mergeCells count=\"1\"><mergeCell ref=\"A1:H1\"/></mergeCells>"
        "<conditionalFormatting sqref=\"C6:C8\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" "
        "operator=\"greaterThan\"><formula>$B6</formula></cfRule></conditionalFormatting>"
        "<dataValidations count=\"1\"><dataValidation type=\"whole\" allowBlank=\"1\" "
        "showErrorMessage=\"1\" "
        "sqref=\"B3\"><formula1>1</formula1><formula2>99999</formula2></dataValidation></"
        "dataValidations>"
        "<printOptions gridLines=\"1\"/>"
        "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
        "footer=\"0.3\"/>"
        "<pageSetup paperSize=\"9\" orientation=\"landscape\" r:id=\"rId1\"/>"
        "<headerFooter><oddHeader>&amp;CInspection &amp;P of "
        "&amp;N</oddHeader><oddFooter>&amp;LForm QF-12</oddFooter></headerFooter>"
        "<drawing r:id=\"rId2\"/><legacyDrawing r:id=\"rId3\"/>"
        "<tableParts count=\"1\"><tablePart r:id=\"rId5\"/></tableParts>"
        "</worksheet>";
    // The sheet refers to rId1 (pageSetup printer settings), rId2 (drawing), rId3 (legacyDrawing,
    // the VML notes) and rId5 (tablePart); rId4 links the comments only through this file. Targets
    // start with ../ because they are relative to xl/worksheets/.
    p["xl/worksheets/_rels/sheet1.xml.rels"] =
        std::string(kDecl) +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
        kRelBase +
        "printerSettings\" Target=\"../printerSettings/printerSettings1.bin\"/>"
        "<Relationship Id=\"rId2\" Type=\"" +
        kRelBase +
        "drawing\" Target=\"../drawings/drawing1.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"" +
        kRelBase +
        "vmlDrawing\" Target=\"../drawings/vmlDrawing1.vml\"/>"
        "<Relationship Id=\"rId4\" Type=\"" +
        kRelBase +
        "comments\" Target=\"../comments1.xml\"/>"
        "<Relationship Id=\"rId5\" Type=\"" +
        kRelBase +
        "table\" Target=\"../tables/table1.xml\"/>"
        "</Relationships>";
    // A1 refers to Master unquoted and A2 quoted, so both spellings of a sheet reference are
    // present. The cached values follow the master: 4711 from B3, and 1 from C10's cached 0 plus
    // one.
    p["xl/worksheets/sheet2.xml"] =
        std::string(kDecl) + "<worksheet xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
        "\">"
        "<dimension ref=\"A1:B2\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
        "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData>"
        "<row r=\"1\"><c r=\"A1\"><f>Master!B3</f><v>4711</v></c><c r=\"B1\" "
        "t=\"s\"><v>8</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><f>'Master'!C10+1</f><v>1</v></c></row>"
        "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
        "header=\"0.3\" footer=\"0.3\"/>"
        "</worksheet>";
    // Lists formula cells in calculation order: i="1" selects the first sheet, entries without i
    // stay on the sheet of the entry before, and i="2" switches to Data for A1 and A2.
    p["xl/calcChain.xml"] = std::string(kDecl) + "<calcChain xmlns=\"" + kMain +
                            "\"><c r=\"D6\" i=\"1\"/><c r=\"D7\"/><c r=\"D8\"/>"
                            "<c r=\"C10\"/><c r=\"A1\" i=\"2\"/><c r=\"A2\"/></calcChain>";
    // The explicit length keeps the embedded NUL byte and the byte after it, where the C-string
    // constructor would stop.
    p["xl/printerSettings/printerSettings1.bin"] = std::string("\x01\x02\x03\x04printer\0\xff", 14);
    // The picture is anchored from zero-based column 6, row 2 to column 7, row 4, that is G3 to
    // H5. It is sized 914400 by 457200 EMU, one inch by half an inch at 914400 EMU per inch.
    // r:embed="rId1" resolves through drawing1.xml.rels to the PNG, and the r prefix is declared
    // on a:blip itself, which satisfies the namespace check in packageProblems.
    p["xl/drawings/drawing1.xml"] =
        std::string(kDecl) +
        "<xdr:wsDr "
        "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
        "<xdr:twoCellAnchor "
        "editAs=\"oneCell\"><xdr:from><xdr:col>6</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>2</"
        "xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>"
        "<xdr:to><xdr:col>7</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>4</xdr:row><xdr:rowOff>0</"
        "xdr:rowOff></xdr:to>"
        "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"Logo\"/><xdr:cNvPicPr><a:picLocks "
        "noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr>"
        "<xdr:blipFill><a:blip xmlns:r=\"" +
        kRel +
        "\" r:embed=\"rId1\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>"
        "<xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"914400\" "
        "cy=\"457200\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr>"
        "</xdr:pic><xdr:clientData/></xdr:twoCellAnchor></xdr:wsDr>";
    // The target ../media/image1.png resolves from xl/drawings/ to xl/media/image1.png, the same
    // path as kLogoPart.
    p["xl/drawings/_rels/drawing1.xml.rels"] =
        std::string(kDecl) +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
        kRelBase +
        "image\" Target=\"../media/image1.png\"/>"
        "</Relationships>";
    p[kLogoPart] = logoPng();
    // authorId="0" indexes the authors list; the refs B3 and A5 must match the rows and columns
    // given to the VML note shapes below.
    p["xl/comments1.xml"] = std::string(kDecl) + "<comments xmlns=\"" + kMain +
                            "\"><authors><author>Quality</author></authors>"
                            "<commentList><comment ref=\"B3\" authorId=\"0\"><text><r><t>Lot "
                            "number from the order</t></r></text></comment>"
                            "<comment ref=\"A5\" authorId=\"0\"><text><r><t>Characteristic "
                            "ID</t></r></text></comment></commentList></comments>";
    // Builds one hidden VML note shape whose id is "_x0000_s" plus the number; row and col are
    // zero-based, so (2, 1) is B3 and (4, 0) is A5, the two cells that carry comments.
    auto noteShape = [](int id, int row, int col) {
        return "<v:shape id=\"_x0000_s" + std::to_string(id) +
               "\" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:80pt;margin-top:2pt;"
               "width:108pt;height:59pt;z-index:1;visibility:hidden\" fillcolor=\"#ffffe1\" "
               "o:insetmode=\"auto\">"
               "<v:fill color2=\"#ffffe1\"/><v:shadow on=\"t\" color=\"black\" obscured=\"t\"/>"
               "<v:path o:connecttype=\"none\"/><v:textbox style=\"mso-direction-alt:auto\"><div "
               "style=\"text-align:left\"></div></v:textbox>"
               "<x:ClientData ObjectType=\"Note\"><x:MoveWithCells/><x:SizeWithCells/>"
               "<x:Anchor>2, 15, 1, 2, 4, 15, 5, 16</x:Anchor><x:AutoFill>False</x:AutoFill>"
               "<x:Row>" +
               std::to_string(row) + "</x:Row><x:Column>" + std::to_string(col) +
               "</x:Column></x:ClientData></v:shape>";
    };
    // idmap data="1" claims shape id block 1, ids 1024 to 2047; 1025 and 1026 fall in it since
    // 1025 / 1024 = 1, and the tests require each page copy to claim other blocks. The name ends
    // in .vml, so packageProblems skips its XML checks here, and its content type comes from the
    // vml Default.
    p["xl/drawings/vmlDrawing1.vml"] =
        "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" "
        "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
        "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><o:shapelayout v:ext=\"edit\">"
        "<o:idmap v:ext=\"edit\" data=\"1\"/></o:shapelayout><v:shapetype id=\"_x0000_t202\" "
        "coordsize=\"21600,21600\" "
        "o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\"><v:stroke joinstyle=\"miter\"/>"
        "<v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>" +
        noteShape(1025, 2, 1) + noteShape(1026, 4, 0) + "</xml>";
    // ref A20:B22 puts the header row at 20, so the column names Name and Value must equal the
    // shared strings in A20 and B20; the sheet links this part as rId5.
    p["xl/tables/table1.xml"] =
        std::string(kDecl) + "<table xmlns=\"" + kMain +
        "\" id=\"1\" name=\"Limits\" displayName=\"Limits\" ref=\"A20:B22\" totalsRowShown=\"0\">"
        "<autoFilter ref=\"A20:B22\"/><tableColumns count=\"2\"><tableColumn id=\"1\" "
        "name=\"Name\"/>"
        "<tableColumn id=\"2\" name=\"Value\"/></tableColumns>"
        "<tableStyleInfo name=\"TableStyleMedium2\" showFirstColumn=\"0\" showLastColumn=\"0\" "
        "showRowStripes=\"1\" showColumnStripes=\"0\"/></table>";
    // Written only with macros, matching the Override and the relationship rId7 added above for
    // the same option.
    if (options.macros) p["xl/vbaProject.bin"] = std::string("\xd0\xcf\x11\xe0macro-project", 17);
    return p;
}

// Deletes any existing file first, and ZIP_TRUNCATE empties any archive that remains, so the
// result holds exactly the given parts. Throws std::runtime_error when the archive cannot be
// created, a part cannot be added or closing fails.
void writeZip(const QString& path, const std::map<std::string, std::string>& parts) {
    QFile::remove(path);
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) throw std::runtime_error("cannot create zip");
    // the content types first, as packages usually have them
    std::vector<std::string> order;
    // Content types go first when present, and the other parts follow in the map's sorted key
    // order, so the entry order depends only on the names. A map without content types still gets
    // written.
    if (parts.count("[Content_Types].xml")) order.push_back("[Content_Types].xml");
    for (const auto& [name, data] : parts)
        if (name != "[Content_Types].xml") order.push_back(name);
    for (const std::string& name : order) {
        const std::string& data = parts.at(name);
        // With freep 0, libzip neither copies nor frees the buffer and reads it when zip_close
        // writes the archive, so every string in parts must stay alive and unchanged until that
        // call returns; holding the caller's map for the whole call ensures this.
        zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
        // Stored names are flagged as UTF-8.
        if (zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8) < 0)
            throw std::runtime_error("zip add");
    }
    // The archive reaches the disk only here, so any write failure shows up as "zip close".
    if (zip_close(z) != 0) throw std::runtime_error("zip close");
}

// The template for the given options, written straight to path.
void writeTemplate(const QString& path, const TemplateOptions& options) {
    writeZip(path, templateParts(options));
}

// Opens read-only and returns every entry, directories included, keyed by its stored name with the
// uncompressed bytes as value. Only a failed open throws, with the path in the message.
std::map<std::string, std::string> readZip(const QString& path) {
    std::map<std::string, std::string> out;
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z) throw std::runtime_error("cannot open zip " + path.toStdString());
    zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        // Sized from the uncompressed size in the entry's stat, so the read fills the string in
        // place; zero-size entries skip the read and stay empty.
        std::string data(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (st.size) zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        out[st.name] = std::move(data);
    }
    zip_close(z);
    return out;
}

namespace {
// Turns a relationship target into a package part name. An absolute target drops its leading
// slash, and a relative one is appended to the folder of source. Then "." and empty segments are
// dropped, and ".." removes the previous segment but never goes above the root. Example: source
// xl/worksheets/sheet1.xml with target ../drawings/drawing1.xml gives
// xl/worksheets/../drawings/drawing1.xml and then xl/drawings/drawing1.xml.
std::string resolve(const std::string& source, const std::string& target) {
    // An empty source has no slash, so rfind gives npos and npos + 1 wraps to 0: the folder is
    // empty and the target stays relative to the package root, which is how _rels/.rels is
    // handled.
    std::string path = target.starts_with('/') ? target.substr(1)
                                               : source.substr(0, source.rfind('/') + 1) + target;
    std::vector<std::string> segs;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        std::string seg =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (seg == "..") {
            if (!segs.empty()) segs.pop_back();
        } else if (!seg.empty() && seg != ".") {
            segs.push_back(seg);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string out;
    // Joins the kept segments with single slashes and no leading slash, matching the keys readZip
    // returns.
    for (size_t i = 0; i < segs.size(); ++i) out += (i ? "/" : "") + segs[i];
    return out;
}
}  // namespace

// Patches the raw zip bytes in memory and returns them, leaving the file itself unchanged; an
// unreadable file gives an empty array. Every local file header ("PK\3\4") whose name bytes at
// offset 30 begin with part gets claimed written at offset 22, and every central directory entry
// ("PK\1\2", name at offset 46) gets it at offset 24.
QByteArray withClaimedPartSize(const QString& path, const std::string& part, quint32 claimed) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray zip = f.readAll();
    const QByteArray name = QByteArray::fromStdString(part);
    // Writes v little-endian, low byte first, so 0x12345678 becomes 78 56 34 12, the byte order
    // zip headers use.
    const auto put32 = [&](qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // Local header: name at 30, unpacked size at 22.
    for (qsizetype at = zip.indexOf("PK\x03\x04"); at >= 0; at = zip.indexOf("PK\x03\x04", at + 4))
        if (zip.mid(at + 30, name.size()) == name) put32(at + 22, claimed);
    // Central directory: name at 46, unpacked size at 24.
    for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0; at = zip.indexOf("PK\x01\x02", at + 4))
        if (zip.mid(at + 46, name.size()) == name) put32(at + 24, claimed);
    return zip;
}

namespace {

// The first element or attribute prefix of a document that no namespace declaration binds
// (an element without prefix needs a default namespace); empty when all are bound.
std::string unboundPrefix(const pugi::xml_document& doc) {
    // A prefix counts as bound when n or any ancestor element carries xmlns:prefix, or plain xmlns
    // for the empty prefix; only the presence of the attribute is tested.
    auto bound = [](pugi::xml_node n, const std::string& prefix) {
        const std::string decl = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
        for (; n; n = n.parent())
            if (n.type() == pugi::node_element && n.attribute(decl.c_str())) return true;
        return false;
    };
    // The prefix is the text before the first colon, and a name without a colon has the empty
    // prefix.
    auto prefixOf = [](const char* name) {
        const char* colon = std::strchr(name, ':');
        return colon ? std::string(name, colon) : std::string();
    };
    // Depth-first walk with an explicit stack from the root element; children are pushed in order
    // and popped last first, so siblings are visited in reverse. An empty document gives a null
    // root, which the loop skips, so the result is empty.
    std::vector<pugi::xml_node> stack{doc.document_element()};
    while (!stack.empty()) {
        pugi::xml_node n = stack.back();
        stack.pop_back();
        if (!n || n.type() != pugi::node_element) continue;
        std::string p = prefixOf(n.name());
        // An unprefixed element needs a default namespace in scope and is reported as "(default)".
        if (!bound(n, p)) return p.empty() ? "(default)" : p;
        for (pugi::xml_attribute a : n.attributes()) {
            std::string ap = prefixOf(a.name());
            // Unprefixed attributes need no declaration, and xml and xmlns are reserved prefixes
            // that are never declared, so only other prefixes are checked against the declarations
            // in scope at the owning element.
            if (!ap.empty() && ap != "xml" && ap != "xmlns" && !bound(n, ap)) return ap;
        }
        for (pugi::xml_node c : n.children()) stack.push_back(c);
    }
    return {};
}

}  // namespace

// Reads the package with readZip and returns readable problems in the order found; an empty vector
// means no check failed, which is what the tests compare against. The checks run in three passes:
// the content-type entries; then each part for content type, well-formedness and namespaces, plus
// source, ids and targets for .rels parts; then the workbook's sheet names and sheet-scoped names.
std::vector<std::string> packageProblems(const QString& path) {
    std::vector<std::string> problems;
    auto parts = readZip(path);
    pugi::xml_document ct;
    // operator[] inserts an empty entry when the content types part is missing; the document then
    // stays empty and every other part is reported as having no content type. The part loop skips
    // the inserted entry.
    ct.load_string(parts["[Content_Types].xml"].c_str());
    std::set<std::string> defaults, overrides;
    for (pugi::xml_node n : ct.document_element().children()) {
        if (std::string(n.name()) == "Default") defaults.insert(n.attribute("Extension").value());
        if (std::string(n.name()) == "Override") {
            // PartName is absolute, e.g. "/xl/workbook.xml"; dropping the slash gives the readZip
            // key.
            std::string p = std::string(n.attribute("PartName").value()).substr(1);
            overrides.insert(p);
            if (!parts.count(p)) problems.push_back("override for missing part " + p);
        }
    }
    for (const auto& [name, data] : parts) {
        // Directory entries end in a slash and hold no part.
        if (name == "[Content_Types].xml" || name.ends_with("/")) continue;
        // The extension is the text after the last dot, e.g. "png" for xl/media/image1.png; a name
        // without a dot gives npos + 1 = 0, so the whole name is taken.
        std::string ext = name.substr(name.rfind('.') + 1);
        if (!overrides.count(name) && !defaults.count(ext))
            problems.push_back("no content type for " + name);
        bool xml = name.ends_with(".xml") || name.ends_with(".rels");
        pugi::xml_document d;
        // A part that fails to parse leaves d empty, so unboundPrefix finds no root and adds no
        // second problem for it.
        if (xml && !d.load_buffer(data.data(), data.size()))
            problems.push_back("not well-formed: " + name);
        if (xml)
            if (std::string unbound = unboundPrefix(d); !unbound.empty())
                problems.push_back("prefix '" + unbound + "' not bound in " + name);
        // Only relationship parts go on to the source and target checks.
        if (!name.ends_with(".rels")) continue;
        // Removes "_rels/" and the trailing ".rels" (6 + 5 = 11 characters). For
        // xl/worksheets/_rels/sheet1.xml.rels (35 characters), "_rels/" starts at 14, giving
        // "xl/worksheets/" plus the 10 characters from 20, "sheet1.xml". For _rels/.rels the
        // result is empty.
        std::string source =
            name.substr(0, name.rfind("_rels/")) +
            name.substr(name.rfind("_rels/") + 6, name.size() - name.rfind("_rels/") - 11);
        // The package relationships belong to the package itself, so only other .rels parts need
        // an existing source part.
        if (name != "_rels/.rels" && !parts.count(source))
            problems.push_back("relationships of a missing part: " + name);
        std::set<std::string> ids;
        // Every child of the root is taken as a relationship; Ids must be unique within one part
        // but may repeat across parts.
        for (pugi::xml_node r : d.document_element().children()) {
            std::string id = r.attribute("Id").value();
            if (!ids.insert(id).second) problems.push_back("duplicate id " + id + " in " + name);
            // External targets lie outside the package and are not looked up among the parts.
            if (std::string(r.attribute("TargetMode").value()) == "External") continue;
            // Package-level targets resolve against the root, and all others against the folder of
            // their source part.
            std::string target = resolve(name == "_rels/.rels" ? std::string() : source,
                                         r.attribute("Target").value());
            if (!parts.count(target))
                problems.push_back("missing target " + target + " of " + name);
        }
    }
    pugi::xml_document wb;
    // The same operator[] behaviour as for the content types applies: a missing workbook gives no
    // sheets, a count of 0 and no sheet-name problems.
    wb.load_string(parts["xl/workbook.xml"].c_str());
    std::set<std::string> names;
    int count = 0;
    for (pugi::xml_node s : wb.document_element().child("sheets").children("sheet")) {
        ++count;
        // Names are lowercased with Qt before comparison, so "Master" and "MASTER" count as
        // duplicates; the problem reports the lowercase form.
        std::string n = QString::fromUtf8(s.attribute("name").value()).toLower().toStdString();
        if (!names.insert(n).second) problems.push_back("duplicate sheet name " + n);
    }
    // localSheetId is a zero-based position in <sheets>, so with the template's two sheets the
    // valid values are 0 and 1, and 2 would be reported.
    for (pugi::xml_node d : wb.document_element().child("definedNames").children("definedName"))
        if (d.attribute("localSheetId") && d.attribute("localSheetId").as_int() >= count)
            problems.push_back(std::string("name scoped to a missing sheet: ") +
                               d.attribute("name").value());
    return problems;
}

}  // namespace spreadsheet::testing
