/*
 * Renders each node's promotion as a standalone HTML page approximating what a host draws, plus an
 * index that describes every node's needs in the engine's words. PreviewPages loads the
 * configuration as a host would, with a sandbox taking the marks the selection writes. With a host
 * file it asks each slot what the engines choose; otherwise it forces each node into the engines'
 * chosen-node fields in turn and clears them afterwards. PmWindow, HdIcon and HdBanner query the
 * engine for images, texts and fonts and build absolutely placed HTML, which Page wraps with hover
 * and pressed CSS and notes on what the preview invented. Preview writes the pages atomically,
 * then deletes earlier pages this run did not produce.
 */
#include "upt_preview.h"

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <span>
#include <vector>

#include "base/utf.h"
#include "container/config.h"
#include "engine/rules/scalar_rules.h"
#include "engine/hd_engine.h"
#include "engine/pm_engine.h"
#include "upt_bytes.h"
#include "upt_codec.h"
#include "upt_commands.h"
#include "upt_explain.h"
#include "upt_host.h"
#include "upt_input.h"
#include "upt_json.h"
#include "upt_sandbox.h"

namespace upt {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// The fourth content selector: a host without one passes 0.
constexpr int32_t kFlag4 = 0;

// Escapes the five characters that matter in HTML text and attribute values, so engine texts and
// file names cannot break the markup: a<b & "c" becomes a&lt;b &amp; &quot;c&quot;.
std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Px(int64_t value) { return std::to_string(value) + "px"; }

// An image file's bytes as a data URI, its type from its first bytes.
std::string DataUri(const uint8_t* data, int32_t length) {
  // Null or empty data yields an empty URI, which Img and StatefulImg treat as nothing to draw.
  if (data == nullptr || length <= 0) return {};
  std::span<const uint8_t> bytes(data, static_cast<size_t>(length));
  // The type comes from the leading bytes, matching the BMP, PNG, JPEG, GIF and ICO signatures;
  // anything else is labelled generic binary data.
  const char* type = "application/octet-stream";
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') type = "image/bmp";
  if (bytes.size() >= 4 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
    type = "image/png";
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) type = "image/jpeg";
  if (bytes.size() >= 4 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F' && bytes[3] == '8') type = "image/gif";
  if (bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0) type = "image/x-icon";
  return std::string("data:") + type + ";base64," + ToBase64(bytes);
}

// A colour as a host receives it, in the Windows order 0x00BBGGRR (red in
// the low byte), in CSS.
std::string Css(uint32_t colour) {
  // For example, 0x00336699 has red 0x99, green 0x66 and blue 0x33 and becomes "#996633". The top
  // byte is ignored.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  return text;
}

// The defaults (Tahoma, 11 px, black, invented) are what a text shows when the engine gives no
// font, and they are exactly what InventedNotes describes.
struct Font {
  std::string family = "Tahoma";
  int32_t size = 11;     // pixels
  bool invented = true;  // the preview's fallback: the engine answered no font
  uint32_t colour = 0;
  bool bold = false, underline = false, italic = false;

  // The style ends with white-space:nowrap so that PmText can find that last declaration and
  // switch wrapping on.
  std::string Style() const {
    return "font-family:'" + Escape(family) + "',sans-serif;font-size:" + Px(size) + ";color:" + Css(colour) +
           (bold ? ";font-weight:bold" : "") + (underline ? ";text-decoration:underline" : "") +
           (italic ? ";font-style:italic" : "") + ";white-space:nowrap";
  }
};

// role serves as both the class and the alt text; an empty URI draws nothing.
std::string Img(const std::string& uri, const std::string& style, const std::string& role) {
  if (uri.empty()) return {};
  return "<img class=\"" + role + "\" style=\"" + style + "\" src=\"" + uri + "\" alt=\"" + role + "\">\n";
}

// position:absolute comes first, so a caller's later declaration such as position:static overrides
// it. data-invented flags fallback fonts for the dotted underline and the note below the window.
std::string Text(const std::string& text, const Font& font, const std::string& style, const std::string& role) {
  if (text.empty()) return {};
  const std::string invented = font.invented ? " data-invented=\"font\"" : "";
  return "<div class=\"" + role + "\"" + invented + " style=\"position:absolute;" + style + ";" + font.Style() + "\">" +
         Escape(text) + "</div>\n";
}

// An image with the hover and pressed variants a host swaps in: the hover
// image shows while the pointer is over it, the pressed one while it is
// pressed; a missing variant falls back to the one before.
std::string StatefulImg(const std::string& normal, std::string hover, std::string pressed, const std::string& style,
                        const std::string& role) {
  // With no normal image nothing is drawn, even if variants exist. With only normal, all three
  // states show it; with normal and hover, the pressed state shows hover.
  if (normal.empty()) return {};
  if (hover.empty()) hover = normal;
  if (pressed.empty()) pressed = hover;
  // All three images are emitted; the CSS in Page hides hover and pressed until :hover or :active
  // shows one of them.
  return "<span class=\"states " + role + "\" style=\"display:inline-block;" + style + "\">" +
         "<img class=\"state-normal\" src=\"" + normal + "\" alt=\"" + role + "\">" +
         "<img class=\"state-hover\" src=\"" + hover + "\" alt=\"" + role + " (hover)\">" +
         "<img class=\"state-pressed\" src=\"" + pressed + "\" alt=\"" + role + " (pressed)\"></span>\n";
}

std::string StatefulImg(const zvxpp::HdImageInfo& images, const std::string& style, const std::string& role) {
  return StatefulImg(DataUri(images.img_normal, images.len_normal), DataUri(images.img_hover, images.len_hover),
                     DataUri(images.img_press, images.len_press), style, role);
}

// What the preview draws that the configuration does not give, said below
// the window: frames where no background image is, fonts where the engine
// answered none.
std::string InventedNotes(const std::string& body) {
  std::string notes;
  // The notes come from searching the finished body for the markers that Text and the frame divs
  // leave. Escape turns quotes into entities, so displayed text cannot fake a marker.
  if (body.find("data-invented=\"frame\"") != std::string::npos) {
    notes += "<li>the grey frame: the configuration gives no background here, the host draws its own</li>";
  }
  if (body.find("data-invented=\"font\"") != std::string::npos) {
    notes +=
        "<li>texts marked with a dotted line: the engine names no font for them, the preview uses Tahoma 11 px</li>";
  }
  if (notes.empty()) return {};
  return "<ul class=\"invented\" style=\"font:12px sans-serif;color:#666;margin:8px 0 0 0;padding-left:16px\">"
         "<li>Drawn by the preview, not by the configuration:<ul>" +
         notes + "</ul></li></ul>\n";
}

// The window div is position:relative, so every absolutely placed element is measured from the
// background's top-left corner.
std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + Escape(title) +
         "</title>\n<style>body{margin:0;background:#fff}.window{position:relative;display:inline-block}"
         ".window>img.background{display:block}.states>img{display:block}"
         ".states>.state-hover,.states>.state-pressed{display:none}"
         ".states:hover>.state-normal{display:none}.states:hover>.state-hover{display:block}"
         ".states:active>.state-hover{display:none}.states:active>.state-pressed{display:block}"
         "[data-invented=font]{text-decoration:underline dotted #999}</style></head>\n<body>\n<div "
         "class=\"window\">\n" +
         body + "</div>\n" + InventedNotes(body) + "</body></html>\n";
}

// ---- PM ----------------------------------------------------------------------------

int32_t ContentType(int32_t kind, int32_t sub) { return kind | (sub << 8); }

// When GetFont answers false, the Tahoma fallback stays marked invented. A negative answered size
// is used by its magnitude, so -12 gives 12 px.
Font PmFont(zvxpp::PmEngine& pm, int32_t type) {
  Font font;
  zvxpp::PmFontInfo info;
  if (!pm.GetFont(info, kFlag4, type)) return font;
  font.invented = false;
  if (info.font_name != nullptr) font.family = zvxpp::Utf16ToUtf8(info.font_name);
  font.size = info.font_size < 0 ? -info.font_size : info.font_size;
  font.colour = info.normal_color;
  font.bold = info.bold != 0;
  font.underline = info.underline != 0;
  font.italic = info.italic != 0;
  return font;
}

// Left and horizontal placement of a text: placement 1 centres it, 2 puts
// it against the right edge.
std::string PmTextPlace(const zvxpp::PmTextInfo& info) {
  // Placements 1 and 2 ignore left and max_width. Other placements use left, and a positive
  // max_width lets the text wrap within that width.
  std::string style = "top:" + Px(info.top);
  if (info.position == 1) return style + ";left:50%;transform:translateX(-50%)";
  if (info.position == 2) return style + ";right:0";
  style += ";left:" + Px(info.left);
  if (info.max_width > 0) style += ";max-width:" + Px(info.max_width) + ";white-space:normal";
  return style;
}

std::string PmText(zvxpp::PmEngine& pm, int32_t type, const std::string& role, std::string* caption_for = nullptr) {
  zvxpp::PmTextInfo info;
  if (!pm.GetText(info, kFlag4, type) || info.text == nullptr) return {};
  // length counts bytes, so it is halved into UTF-16 units: a length of 10 gives 5 characters.
  const std::string text = zvxpp::Utf16ToUtf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(info.text), static_cast<size_t>(info.length) / 2));
  const Font font = PmFont(pm, type);  // the text is copied: the font request reuses the buffer
  std::string place = PmTextPlace(info);
  // A caption is set at the caller's centre point, pulled back by half its own size, then moved
  // down by the offset. An offset of 4 gives translate(-50%,calc(-50% + 4px)).
  if (caption_for != nullptr) place = *caption_for + ";transform:translate(-50%,calc(-50% + " + Px(info.offset) + "))";
  // The font style ends with nowrap; a text with a width limit wraps.
  std::string html = Text(text, font, place, role);
  if (info.max_width > 0 && caption_for == nullptr) {
    const std::string nowrap = "white-space:nowrap";
    // rfind finds the last nowrap, which is the font's, because Text writes the placement before
    // the font style. That nowrap would otherwise override the placement's white-space:normal.
    if (const size_t at = html.rfind(nowrap); at != std::string::npos)
      html.replace(at, nowrap.size(), "white-space:normal");
  }
  return html;
}

std::string PmWindow(zvxpp::PmEngine& pm) {
  std::string body;
  zvxpp::PmImageInfo bg;
  // Without a background image, a 300 by 200 grey frame marked as invented stands in.
  if (pm.GetImage(bg, kFlag4, ContentType(1, 0))) {
    body += Img(DataUri(bg.data, bg.length), "", "background");
  } else {
    body +=
        "<div class=\"background\" data-invented=\"frame\" style=\"width:300px;height:200px;background:#eee\"></div>\n";
  }
  // Buttons with their hover (variant 1) and pressed (variant 2) images.
  const auto variant = [&](int32_t kind, int32_t sub) {
    // An empty URI for a missing variant lets StatefulImg fall back to the previous image.
    zvxpp::PmImageInfo image;
    return pm.GetImage(image, kFlag4, ContentType(kind, sub)) ? DataUri(image.data, image.length) : std::string();
  };
  zvxpp::PmImageInfo button;
  // ContentType puts kind in the low byte and sub above it, so the button's pressed variant is
  // ContentType(2, 2) = 0x202.
  if (pm.GetImage(button, kFlag4, ContentType(2, 0))) {
    body += StatefulImg(DataUri(button.data, button.length), variant(2, 1), variant(2, 2),
                        "position:absolute;left:" + Px(button.left) + ";top:" + Px(button.top), "button");
  }
  zvxpp::PmImageInfo close;
  if (pm.GetImage(close, kFlag4, ContentType(3, 0))) {
    body += StatefulImg(DataUri(close.data, close.length), variant(3, 1), variant(3, 2),
                        "position:absolute;left:" + Px(close.left) + ";top:" + Px(close.top), "close");
  }
  // Up to eight icons, subtypes 0 to 7, are drawn; missing ones are skipped, and a width is set
  // only when it is positive.
  for (int32_t sub = 0; sub < 8; ++sub) {
    zvxpp::PmImageInfo icon;
    if (!pm.GetImage(icon, kFlag4, ContentType(4, sub))) continue;
    std::string style = "position:absolute;left:" + Px(icon.left) + ";top:" + Px(icon.top);
    if (icon.width > 0) style += ";width:" + Px(icon.width);
    body += Img(DataUri(icon.data, icon.length), style, "icon");
  }
  // Texts follow the images in the body, so they are drawn on top of them.
  body += PmText(pm, ContentType(1, 0), "title");
  body += PmText(pm, ContentType(3, 0), "purchase");
  body += PmText(pm, ContentType(4, 0), "close-caption");
  for (int32_t sub = 0; sub < 8; ++sub) body += PmText(pm, ContentType(5, sub), "custom-text");
  if (button.data != nullptr) {
    // The caption sits centred on the button, moved by its offset.
    zvxpp::PmTextInfo probe;
    if (pm.GetText(probe, kFlag4, ContentType(2, 0))) {
      // The caption needs the button's size to centre on it. An invisible copy of the button image
      // gives the wrapper that size, and pointer-events:none lets the pointer reach the real
      // button beneath for its hover and pressed states.
      body += "<div style=\"position:absolute;pointer-events:none;left:" + Px(button.left) +
              ";top:" + Px(button.top) + "\"><div style=\"position:relative;display:inline-block\">" +
              "<img style=\"visibility:hidden;display:block\" src=\"" + DataUri(button.data, button.length) +
              "\" alt=\"\">\n";
      std::string centre = "left:50%;top:50%";
      body += PmText(pm, ContentType(2, 0), "caption", &centre);
      body += "</div></div>\n";
    }
  }
  return body;
}

// ---- HD ----------------------------------------------------------------------------

Font HdFont(zvxpp::HdEngine& hd, int32_t type, int32_t index) {
  Font font;
  zvxpp::HdFontInfo info;
  hd.GetFont(info, kFlag4, type, index);  // answers the library's default font when none is set
  // Because the engine always answers a font here, HD texts are never flagged invented; only the
  // icon caption, which uses the default Font, is.
  font.invented = false;
  if (info.font_name != nullptr) font.family = zvxpp::Utf16ToUtf8(info.font_name);
  font.size = info.font_size < 0 ? -info.font_size : info.font_size;
  font.colour = info.normal_color;
  font.bold = info.bold;
  font.underline = info.underline;
  font.italic = info.italic;
  return font;
}

// ch selects the text: the icon reads 0, the banner 1 to 3, and the new banner 5 to 7, 9 and 10.
std::string HdText(zvxpp::HdEngine& hd, int32_t ch) { return zvxpp::Utf16ToUtf8(hd.GetText(ch, kFlag4)); }

// With automatic placement the element is centred vertically and top is ignored.
std::string Vertical(bool automatic, int32_t top) {
  return automatic ? "top:50%;transform:translateY(-50%)" : "top:" + Px(top);
}

// The icon slot has no background or caption position of its own: the
// host draws the frame and sets the caption beside the icon. The preview
// lays both out in a row, the caption after the icon image, whatever its
// width.
std::string HdIcon(zvxpp::HdEngine& hd) {
  zvxpp::HdImageInfo icon;
  hd.GetIcon(icon, kFlag4);
  std::string body =
      "<div class=\"background\" data-invented=\"frame\" style=\"display:flex;align-items:center;gap:8px;"
      "padding:8px;min-width:224px;min-height:32px;box-sizing:border-box;background:#f0f0f0\">\n";
  body += StatefulImg(icon, "", "icon");
  // The default Font marks the caption invented, which brings the dotted underline and its note;
  // position:static keeps the caption in the flex row.
  body += Text(HdText(hd, 0), Font(), "position:static", "caption");
  return body + "</div>\n";
}

// Banner (texts from 1, fonts from 0) and new banner (texts from 5, fonts
// from 4) share their layout; the new banner adds its close part.
std::string HdBanner(zvxpp::HdEngine& hd, bool new_banner) {
  zvxpp::HdImageInfo buttons, closes;
  zvxpp::HdNewBannerInfo info;
  // The engine returns the button and close image sets through these pointers, so they must be set
  // before the call.
  info.button_images = &buttons;
  info.close_images = &closes;
  if (new_banner) {
    hd.GetNewBanner(info, kFlag4);
  } else {
    hd.GetBanner(info, kFlag4);
  }
  // For example, the new banner's title, description and caption are texts 5, 6 and 7 with fonts
  // 4, 5 and 6; the plain banner's are texts 1, 2 and 3 with fonts 0, 1 and 2.
  const int32_t text0 = new_banner ? 5 : 1;
  const int32_t font0 = new_banner ? 4 : 0;
  std::string body;
  const std::string bg = DataUri(info.img_bg, info.len_bg);
  // Without a background image, a 468 by 60 frame marked as invented stands in.
  body += bg.empty() ? "<div class=\"background\" data-invented=\"frame\" "
                       "style=\"width:468px;height:60px;background:#eee\"></div>\n"
                     : Img(bg, "", "background");
  // Title above description, at the text column's left.
  const std::string title = HdText(hd, text0), description = HdText(hd, text0 + 1);
  // With automatic top, the title and description stack in one vertically centred block at left_s;
  // otherwise each has its own top.
  if (info.auto_top_s) {
    body += "<div style=\"position:absolute;left:" + Px(info.left_s) + ";top:50%;transform:translateY(-50%)\">\n";
    body += Text(title, HdFont(hd, font0, 0), "position:static", "title");
    body += Text(description, HdFont(hd, font0 + 1, 0), "position:static", "description");
    body += "</div>\n";
  } else {
    body += Text(title, HdFont(hd, font0, 0), "left:" + Px(info.left_s) + ";top:" + Px(info.top_t), "title");
    body += Text(description, HdFont(hd, font0 + 1, 0), "left:" + Px(info.left_s) + ";top:" + Px(info.top_d),
                 "description");
  }
  const std::string button = DataUri(buttons.img_normal, buttons.len_normal);
  const std::string caption = HdText(hd, text0 + 2);
  // Without a button image, the caption sits alone against the right edge. With one, the caption
  // is centred over the button inside a wrapper sized by the image.
  if (button.empty()) {
    body += Text(caption, HdFont(hd, font0 + 2, 0),
                 "right:" + Px(info.right) + ";" + Vertical(info.auto_top, info.top), "caption");
  } else {
    body += "<div style=\"position:absolute;right:" + Px(info.right) + ";" + Vertical(info.auto_top, info.top) +
            "\"><div style=\"position:relative;display:inline-block\">\n";
    body += StatefulImg(buttons, "", "button");
    body += Text(caption, HdFont(hd, font0 + 2, 0), "left:50%;top:50%;transform:translate(-50%,-50%)", "caption");
    body += "</div></div>\n";
  }
  if (new_banner) {
    // The close caption is the close button's own text: it sits at the
    // button's place, left of its image, not where the description goes.
    const std::string close = DataUri(closes.img_normal, closes.len_normal);
    const std::string close_caption = HdText(hd, 9);
    // The caption and close image share a flex row placed from the right by right_close, which is
    // drawn only when at least one of them exists.
    if (!close.empty() || !close_caption.empty()) {
      body += "<div style=\"position:absolute;right:" + Px(info.right_close) + ";" +
              Vertical(info.auto_top_close, info.top_close) + ";display:flex;align-items:center;gap:4px\">\n";
      body += Text(close_caption, HdFont(hd, 8, 0), "position:static", "close-caption");
      body += StatefulImg(closes, "", "close");
      body += "</div>\n";
    }
    // The close description, text 10 in font 9, is always passed on; Text drops it when it is
    // empty.
    body += Text(HdText(hd, 10), HdFont(hd, 9, 0),
                 "left:" + Px(info.left_description_close) + ";" + Vertical(info.auto_top_description_close, info.top_description_close),
                 "close-description");
  }
  return body;
}

// ---- the index ---------------------------------------------------------------------------

std::string Utf8(const std::u16string& text) { return zvxpp::Utf16ToUtf8(text); }

// The entries of a mark list: the values a show, click, delete or close writes.
std::string MarksInWords(const zvxpp::IndexedBlockList& list, const char* what) {
  // An empty list adds nothing. Null blocks become empty items, so item positions keep matching
  // entry numbers.
  if (list.empty()) return {};
  std::string out = "<li>" + std::string(what) + ":<ul>";
  for (const auto& block : list) {
    const std::string text = block != nullptr ? Utf8(block->GetString()) : std::string();
    out += "<li>" + Escape(text) + "</li>";
  }
  return out + "</ul></li>";
}

// Every rule of the need in the engine's words, then the marks it writes.
std::string NeedInWords(const zvxpp::Condition& need, zvxpp::EngineKind kind) {
  std::string out = "<ul class=\"rules\">";
  for (const zvxpp::RuleText& rule : zvxpp::DescribeNeed(need, kind)) {
    std::string name = Utf8(rule.rule);
    // A negative entry means the rule has no entry of its own, so no number is appended.
    if (rule.entry >= 0) name += " entry " + std::to_string(rule.entry);
    out += "<li>" + Escape(name) + ": " + Escape(Utf8(rule.text)) + "</li>";
  }
  out += MarksInWords(need.ShowWList(), "show marks written");
  out += MarksInWords(need.PIDWList(), "process id marks written");
  out += MarksInWords(need.ClickWList(), "click marks written");
  out += MarksInWords(need.DeleteWList(), "delete marks");
  out += MarksInWords(need.CloseWList(), "close marks written");
  return out + "</ul>";
}

// Position 2 is the icon, 3 the banner and anything else the new banner, matching the three
// branches in PreviewPages.
std::string SlotWord(int position) { return position == 2 ? "icon" : position == 3 ? "banner" : "newbanner"; }

// The slot comes from bits 16 to 23 of the key, and slashes in the key text become dashes: with
// position 3 and key text 3/1/2, the page is hd-banner-3-1-2.html.
std::string PageName(bool pm, uint32_t key) {
  std::string name = NodeKeyText(key);
  for (char& c : name) c = c == '/' ? '-' : c;
  return (pm ? "pm-" : "hd-" + SlotWord(static_cast<int>((key >> 16) & 0xFF)) + "-") + name + ".html";
}

template <class Nodes>
std::string IndexSection(const char* title, const Nodes& nodes, bool pm,
                         const std::map<std::string, std::string>& pages) {
  std::string body = "<h2>" + std::string(title) + "</h2>\n";
  if (nodes.empty()) body += "<p>no nodes</p>\n";
  const zvxpp::EngineKind kind = pm ? zvxpp::EngineKind::kPm : zvxpp::EngineKind::kHd;
  for (const auto& node : nodes) {
    const uint32_t key = zvxpp::MakeFlag(node->Pos(), node->Round(), node->Num());
    const std::string page = PageName(pm, key);
    body += "<h3>node " + NodeKeyText(key);
    // A node links to its preview only when a page with its name was produced. With a host file,
    // that is only the nodes chosen for that host.
    if (pages.contains(page)) body += " (<a href=\"" + page + "\">preview</a>)";
    body += "</h3>\n";
    if (const std::u16string note = node->GetNote(); !note.empty()) body += "<p>" + Escape(Utf8(note)) + "</p>\n";
    const auto& needs = node->DataNeeds();
    if (needs.empty()) body += "<p>no needs: the node is never chosen</p>\n";
    for (size_t i = 0; i < needs.size(); ++i) {
      body += "<p>need #" + std::to_string(i) + "</p>\n";
      // Need numbers count null needs too, so they match the numbers used elsewhere.
      body += needs[i] != nullptr ? NeedInWords(*needs[i], kind) : std::string("<p>an empty need: skipped</p>\n");
    }
  }
  return body;
}

std::string Index(const zvxpp::Config& config, const std::map<std::string, std::string>& pages,
                  const std::string& file) {
  std::string body = "<h1>" + Escape(file) + "</h1>\n";
  body += IndexSection("PM promotion (position 4)", config.DataNode(), true, pages);
  body += IndexSection("HD slots (icon 2, banner 3, new banner 8)", config.HdPromData().DataNode(), false, pages);
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + Escape(file) + "</title></head>\n<body>\n" +
         body + "</body></html>\n";
}

template <class Node>
void Choose(Node* node, Node*& node_field, zvxpp::Condition*& need_field) {
  // The engine gets this node and its first need, or no need when the node has none, so it answers
  // content as if it had chosen this node.
  node_field = node;
  need_field = node->DataNeeds().empty() ? nullptr : node->DataNeeds().front().get();
}

}  // namespace

std::map<std::string, std::string> PreviewPages(const std::string& config, const std::string& host_file,
                                                int64_t today) {
  std::map<std::string, std::string> pages;
  HostJson host;
  if (!host_file.empty()) {
    std::optional<HostJson> read = LoadHostFile(host_file);
    // The message is empty, and Preview prints only non-empty messages.
    if (!read) throw RunInputError("");
    host = *read;
  }
  // The selection for a host runs its delete pass: its marks go to a sandbox.
  RunMachine machine(zvxpp::os::Current(), SandboxSetup{}, config, today);
  HostRun run(config, host);
  zvxpp::PmEngine& pm = run.pm();
  zvxpp::HdEngine& hd = run.hd();

  if (!host_file.empty()) {
    // The promotions the engines choose for this host, as it would see them.
    for (const SlotName& slot : kSlotNames) {
      const Choice choice = run.Ask(slot);
      // Only offered slots get a page, named after the node the engine chose.
      if (!choice.offered) continue;
      const bool is_pm = slot.engine == zvxpp::EngineKind::kPm;
      const std::string body = is_pm ? PmWindow(pm)
                               : slot.slot == zvxpp::TraceSlot::kIcon
                                   ? HdIcon(hd)
                                   : HdBanner(hd, slot.slot == zvxpp::TraceSlot::kNewBanner);
      pages[PageName(is_pm, choice.node_key)] = Page(std::string(slot.name) + " " + NodeKeyText(choice.node_key), body);
    }
    return pages;
  }
  // Every node, each as if the engine had chosen it.
  for (const auto& node : pm.config_->DataNode()) {
    Choose(node.get(), pm.chosen_node_, pm.chosen_condition_);
    const uint32_t key = zvxpp::MakeFlag(node->Pos(), node->Round(), node->Num());
    pages[PageName(true, key)] = Page("pm " + NodeKeyText(key), PmWindow(pm));
  }
  // Clearing the forced choice leaves no engine field pointing at a node once the loop ends.
  pm.chosen_node_ = nullptr;
  pm.chosen_condition_ = nullptr;
  // A configuration without an HD section produces no HD pages.
  if (hd.hd_section_ != nullptr) {
    for (const auto& node : hd.hd_section_->DataNode()) {
      const uint32_t key = zvxpp::MakeFlag(node->Pos(), node->Round(), node->Num());
      std::string body;
      // Position 2 is forced into the icon fields, 3 into the banner fields, and any other
      // position into the new banner fields, each rendered by the matching builder.
      if (node->Pos() == 2) {
        Choose(node.get(), hd.icon_node_, hd.icon_condition_);
        body = HdIcon(hd);
      } else if (node->Pos() == 3) {
        Choose(node.get(), hd.banner_node_, hd.banner_condition_);
        body = HdBanner(hd, false);
      } else {
        Choose(node.get(), hd.new_banner_node_, hd.new_banner_condition_);
        body = HdBanner(hd, true);
      }
      pages[PageName(false, key)] = Page(SlotWord(node->Pos()) + " " + NodeKeyText(key), body);
    }
  }
  hd.icon_node_ = hd.banner_node_ = hd.new_banner_node_ = nullptr;
  hd.icon_condition_ = hd.banner_condition_ = hd.new_banner_condition_ = nullptr;
  return pages;
}

namespace {

// Removes the pages an earlier preview wrote into `out` that this one did
// not write (a node since removed, a host that no longer sees it). Other
// files stay.
void RemoveStalePages(const fs::path& out, const std::map<std::string, std::string>& pages) {
  // Errors go to ec and are ignored: a folder that cannot be listed or a file that cannot be
  // removed stays as it is.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(out, ec)) {
    const std::string name = entry.path().filename().string();
    // Only .html files whose names begin with pm- or hd- count as preview pages, so index.html and
    // other files are never removed.
    const bool ours = name.ends_with(".html") && (name.starts_with("pm-") || name.starts_with("hd-"));
    if (ours && entry.is_regular_file(ec) && !pages.contains(name)) fs::remove(entry.path(), ec);
  }
}

}  // namespace

int Preview(const PreviewArgs& args) {
  int64_t today = 0;
  try {
    // A --today that cannot be read is reported with the given text and stops the run before
    // anything is loaded.
    today = DayFromOption(args.today, "--today");
  } catch (const RunInputError& e) {
    std::fprintf(stderr, "%s: %s\n", args.today.c_str(), e.what());
    return kExitBadInput;
  }
  std::string error;
  std::optional<ConfigInput> input = LoadRunnableConfig(args.input);
  if (!input) return kExitBadInput;
  Document& doc = input->doc;
  std::map<std::string, std::string> pages;
  try {
    pages = PreviewPages(input->path().string(), args.host, today);
  } catch (const RunInputError& e) {
    // Only non-empty messages are printed; a host file that fails to load throws an empty one.
    if (*e.what() != 0) std::fprintf(stderr, "%s: %s\n", args.input.c_str(), e.what());
    return kExitBadInput;
  }
  std::error_code ec;
  // The folder is created when needed. An error, or a path that exists but is not a folder, ends
  // with bad input.
  fs::create_directories(args.out, ec);
  if (ec || !fs::is_directory(args.out)) {
    std::fprintf(stderr, "%s: cannot create the folder: %s\n", args.out.c_str(), ec.message().c_str());
    return kExitBadInput;
  }
  // The index is built after the pages, from the configuration the input loaded, so it links only
  // to pages actually produced.
  pages["index.html"] = Index(*doc.config, pages, args.input);
  for (const auto& [name, html] : pages) {
    // Each page replaces its file in one step. The first failure stops the run before the
    // remaining pages are written and before stale ones are removed.
    if (!WriteFileAtomically(fs::path(args.out) / name, html, error)) {
      std::fprintf(stderr, "%s: %s\n", (fs::path(args.out) / name).string().c_str(), error.c_str());
      return kExitBadInput;
    }
  }
  // Stale pages are removed only after every page has been written.
  RemoveStalePages(args.out, pages);
  std::printf("wrote %zu pages to %s\n", pages.size(), args.out.c_str());
  return kExitOk;
}

}  // namespace upt
