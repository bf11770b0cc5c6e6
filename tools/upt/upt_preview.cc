#include "upt_preview.h"

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <span>
#include <vector>

#include "base/utf.h"
#include "container/uPPCFileParse.h"
#include "engine/uHdPromParse.h"
#include "engine/uPMPromParse.h"
#include "upt_bytes.h"
#include "upt_codec.h"
#include "upt_commands.h"
#include "upt_explain.h"
#include "upt_host.h"
#include "upt_input.h"
#include "upt_json.h"

namespace upt {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// The fourth content selector: a host without one passes 0.
constexpr int32_t kFlag4 = 0;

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
  if (data == nullptr || length <= 0) return {};
  std::span<const uint8_t> bytes(data, static_cast<size_t>(length));
  const char* type = "application/octet-stream";
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') type = "image/bmp";
  if (bytes.size() >= 4 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
    type = "image/png";
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) type = "image/jpeg";
  if (bytes.size() >= 4 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F' && bytes[3] == '8') type = "image/gif";
  if (bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0) type = "image/x-icon";
  return std::string("data:") + type + ";base64," + ToBase64(bytes);
}

// A colour as a host receives it (red in the low byte) in CSS.
std::string Css(uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  return text;
}

struct Font {
  std::string family = "Tahoma";
  int32_t size = 11;  // pixels
  uint32_t colour = 0;
  bool bold = false, underline = false, italic = false;

  std::string Style() const {
    return "font-family:'" + Escape(family) + "',sans-serif;font-size:" + Px(size) + ";color:" + Css(colour) +
           (bold ? ";font-weight:bold" : "") + (underline ? ";text-decoration:underline" : "") +
           (italic ? ";font-style:italic" : "") + ";white-space:nowrap";
  }
};

std::string Img(const std::string& uri, const std::string& style, const std::string& role) {
  if (uri.empty()) return {};
  return "<img class=\"" + role + "\" style=\"" + style + "\" src=\"" + uri + "\" alt=\"" + role + "\">\n";
}

std::string Text(const std::string& text, const Font& font, const std::string& style, const std::string& role) {
  if (text.empty()) return {};
  return "<div class=\"" + role + "\" style=\"position:absolute;" + style + ";" + font.Style() + "\">" + Escape(text) +
         "</div>\n";
}

std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + Escape(title) +
         "</title>\n<style>body{margin:0;background:#fff}.window{position:relative;display:inline-block}"
         ".window>img.background{display:block}</style></head>\n<body>\n<div class=\"window\">\n" +
         body + "</div>\n</body></html>\n";
}

// ---- PM ----------------------------------------------------------------------------

int32_t ContentType(int32_t kind, int32_t sub) { return kind | (sub << 8); }

Font PmFont(zvxpp::TPMPromParse& pm, int32_t type) {
  Font font;
  zvxpp::TPMFontInfo info;
  if (!pm.GetFont(info, kFlag4, type)) return font;
  if (info.szFontName != nullptr) font.family = zvxpp::Utf16ToUtf8(info.szFontName);
  font.size = info.nFontSize < 0 ? -info.nFontSize : info.nFontSize;
  font.colour = info.nNormalColor;
  font.bold = info.nBold != 0;
  font.underline = info.nUnderline != 0;
  font.italic = info.nItalic != 0;
  return font;
}

// Left and horizontal placement of a text: placement 1 centres it, 2 puts
// it against the right edge.
std::string PmTextPlace(const zvxpp::TPMTextInfo& info) {
  std::string style = "top:" + Px(info.nTop);
  if (info.nPos == 1) return style + ";left:50%;transform:translateX(-50%)";
  if (info.nPos == 2) return style + ";right:0";
  style += ";left:" + Px(info.nLeft);
  if (info.nMaxWidth > 0) style += ";max-width:" + Px(info.nMaxWidth) + ";white-space:normal";
  return style;
}

std::string PmText(zvxpp::TPMPromParse& pm, int32_t type, const std::string& role, std::string* caption_for = nullptr) {
  zvxpp::TPMTextInfo info;
  if (!pm.GetText(info, kFlag4, type) || info.pText == nullptr) return {};
  const std::string text = zvxpp::Utf16ToUtf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(info.pText), static_cast<size_t>(info.nLen) / 2));
  const Font font = PmFont(pm, type);  // the text is copied: the font request reuses the buffer
  std::string place = PmTextPlace(info);
  if (caption_for != nullptr) place = *caption_for + ";transform:translate(-50%,calc(-50% + " + Px(info.nOffset) + "))";
  // The font style ends with nowrap; a text with a width limit wraps.
  std::string html = Text(text, font, place, role);
  if (info.nMaxWidth > 0 && caption_for == nullptr) {
    const std::string nowrap = "white-space:nowrap";
    if (const size_t at = html.rfind(nowrap); at != std::string::npos)
      html.replace(at, nowrap.size(), "white-space:normal");
  }
  return html;
}

std::string PmWindow(zvxpp::TPMPromParse& pm) {
  std::string body;
  zvxpp::TPMImageInfo bg;
  if (pm.GetImage(bg, kFlag4, ContentType(1, 0))) {
    body += Img(DataUri(bg.pData, bg.nLen), "", "background");
  } else {
    body += "<div class=\"background\" style=\"width:300px;height:200px;background:#eee\"></div>\n";
  }
  zvxpp::TPMImageInfo button;
  if (pm.GetImage(button, kFlag4, ContentType(2, 0))) {
    body += Img(DataUri(button.pData, button.nLen),
                "position:absolute;left:" + Px(button.nLeft) + ";top:" + Px(button.nTop), "button");
  }
  zvxpp::TPMImageInfo close;
  if (pm.GetImage(close, kFlag4, ContentType(3, 0))) {
    body += Img(DataUri(close.pData, close.nLen),
                "position:absolute;left:" + Px(close.nLeft) + ";top:" + Px(close.nTop), "close");
  }
  for (int32_t sub = 0; sub < 8; ++sub) {
    zvxpp::TPMImageInfo icon;
    if (!pm.GetImage(icon, kFlag4, ContentType(4, sub))) continue;
    std::string style = "position:absolute;left:" + Px(icon.nLeft) + ";top:" + Px(icon.nTop);
    if (icon.nWidth > 0) style += ";width:" + Px(icon.nWidth);
    body += Img(DataUri(icon.pData, icon.nLen), style, "icon");
  }
  body += PmText(pm, ContentType(1, 0), "title");
  body += PmText(pm, ContentType(3, 0), "purchase");
  body += PmText(pm, ContentType(4, 0), "close-caption");
  for (int32_t sub = 0; sub < 8; ++sub) body += PmText(pm, ContentType(5, sub), "custom-text");
  if (button.pData != nullptr) {
    // The caption sits centred on the button, moved by its offset.
    zvxpp::TPMTextInfo probe;
    if (pm.GetText(probe, kFlag4, ContentType(2, 0))) {
      body += "<div style=\"position:absolute;left:" + Px(button.nLeft) + ";top:" + Px(button.nTop) +
              "\"><div style=\"position:relative;display:inline-block\">" +
              "<img style=\"visibility:hidden;display:block\" src=\"" + DataUri(button.pData, button.nLen) +
              "\" alt=\"\">\n";
      std::string centre = "left:50%;top:50%";
      body += PmText(pm, ContentType(2, 0), "caption", &centre);
      body += "</div></div>\n";
    }
  }
  return body;
}

// ---- HD ----------------------------------------------------------------------------

Font HdFont(zvxpp::THdPromParse& hd, int32_t type, int32_t index) {
  Font font;
  zvxpp::THdFontInfo info;
  hd.GetFont(info, kFlag4, type, index);
  if (info.szFontName != nullptr) font.family = zvxpp::Utf16ToUtf8(info.szFontName);
  font.size = info.nFontSize < 0 ? -info.nFontSize : info.nFontSize;
  font.colour = info.nNormalColor;
  font.bold = info.bBold;
  font.underline = info.bUnderline;
  font.italic = info.bItalic;
  return font;
}

std::string HdText(zvxpp::THdPromParse& hd, int32_t ch) { return zvxpp::Utf16ToUtf8(hd.GetText(ch, kFlag4)); }

std::string Vertical(bool automatic, int32_t top) {
  return automatic ? "top:50%;transform:translateY(-50%)" : "top:" + Px(top);
}

std::string HdIcon(zvxpp::THdPromParse& hd) {
  zvxpp::THdImageInfo icon;
  hd.GetIcon(icon, kFlag4);
  std::string body = "<div class=\"background\" style=\"width:240px;height:48px;background:#f0f0f0\"></div>\n";
  body += Img(DataUri(icon.img_normal, icon.len_normal), "position:absolute;left:8px;top:8px", "icon");
  Font font;
  body += Text(HdText(hd, 0), font, "left:48px;top:16px", "caption");
  return body;
}

// Banner (texts from 1, fonts from 0) and new banner (texts from 5, fonts
// from 4) share their layout; the new banner adds its close part.
std::string HdBanner(zvxpp::THdPromParse& hd, bool new_banner) {
  zvxpp::THdImageInfo buttons, closes;
  zvxpp::THdNewBannerInfo info;
  info.pBtnImages = &buttons;
  info.pCloseImages = &closes;
  if (new_banner) {
    hd.GetNewBanner(info, kFlag4);
  } else {
    hd.GetBanner(info, kFlag4);
  }
  const int32_t text0 = new_banner ? 5 : 1;
  const int32_t font0 = new_banner ? 4 : 0;
  std::string body;
  const std::string bg = DataUri(info.img_bg, info.len_bg);
  body += bg.empty() ? "<div class=\"background\" style=\"width:468px;height:60px;background:#eee\"></div>\n"
                     : Img(bg, "", "background");
  // Title above description, at the text column's left.
  const std::string title = HdText(hd, text0), description = HdText(hd, text0 + 1);
  if (info.bAutoTopS) {
    body += "<div style=\"position:absolute;left:" + Px(info.nLeftS) + ";top:50%;transform:translateY(-50%)\">\n";
    body += Text(title, HdFont(hd, font0, 0), "position:static", "title");
    body += Text(description, HdFont(hd, font0 + 1, 0), "position:static", "description");
    body += "</div>\n";
  } else {
    body += Text(title, HdFont(hd, font0, 0), "left:" + Px(info.nLeftS) + ";top:" + Px(info.nTopT), "title");
    body += Text(description, HdFont(hd, font0 + 1, 0), "left:" + Px(info.nLeftS) + ";top:" + Px(info.nTopD),
                 "description");
  }
  const std::string button = DataUri(buttons.img_normal, buttons.len_normal);
  const std::string caption = HdText(hd, text0 + 2);
  if (button.empty()) {
    body += Text(caption, HdFont(hd, font0 + 2, 0),
                 "right:" + Px(info.nRight) + ";" + Vertical(info.bAutoTop, info.nTop), "caption");
  } else {
    body += "<div style=\"position:absolute;right:" + Px(info.nRight) + ";" + Vertical(info.bAutoTop, info.nTop) +
            "\"><div style=\"position:relative;display:inline-block\">\n";
    body += Img(button, "display:block", "button");
    body += Text(caption, HdFont(hd, font0 + 2, 0), "left:50%;top:50%;transform:translate(-50%,-50%)", "caption");
    body += "</div></div>\n";
  }
  if (new_banner) {
    // The close caption is the close button's own text: it sits at the
    // button's place, left of its image, not where the description goes.
    const std::string close = DataUri(closes.img_normal, closes.len_normal);
    const std::string close_caption = HdText(hd, 9);
    if (!close.empty() || !close_caption.empty()) {
      body += "<div style=\"position:absolute;right:" + Px(info.nRightClose) + ";" +
              Vertical(info.bAutoTopClose, info.nTopClose) + ";display:flex;align-items:center;gap:4px\">\n";
      body += Text(close_caption, HdFont(hd, 8, 0), "position:static", "close-caption");
      body += Img(close, "display:block", "close");
      body += "</div>\n";
    }
    body += Text(HdText(hd, 10), HdFont(hd, 9, 0),
                 "left:" + Px(info.nLeftDescClose) + ";" + Vertical(info.bAutoTopDescClose, info.nTopDescClose),
                 "close-description");
  }
  return body;
}

// ---- the index ---------------------------------------------------------------------------

std::string EntriesInWords(const ordered_json& need, const char* member, const char* what) {
  if (!need.contains(member) || need[member].empty()) return {};
  std::string out = "<li>" + std::string(what) + ":<ul>";
  for (const auto& entry : need[member]) {
    const std::string text =
        entry.contains("text") && entry["text"].is_string() ? entry["text"].get<std::string>() : entry.dump();
    const std::string code = entry.contains("flag") ? entry["flag"].dump() : std::string("?");
    std::string meaning = "code " + code;
    if (std::string_view(member) == "check") {
      meaning = code == "0" ? "must be absent" : code == "1" ? "must be present" : "code " + code + ", never admits";
    }
    out += "<li>" + meaning + ": " + Escape(text) + "</li>";
  }
  return out + "</ul></li>";
}

std::string CodesInWords(const ordered_json& codes, const char* what) {
  if (!codes.is_object()) return {};
  const ordered_json& list = codes.contains("names") ? codes["names"] : codes.value("codes", ordered_json::array());
  if (list.empty()) return "<li>" + std::string(what) + ": any</li>";
  std::string out = "<li>" + std::string(what) + ": ";
  for (size_t i = 0; i < list.size(); ++i)
    out += (i ? ", " : "") + Escape(list[i].is_string() ? list[i].get<std::string>() : list[i].dump());
  return out + "</li>";
}

std::string DatesInWords(const ordered_json& dates, const char* what) {
  if (!dates.is_object() || dates.value("enable", 0) != 1) return {};
  auto bound = [&](const char* name) {
    return dates.contains(name) && !dates[name].is_null() ? Escape(dates[name].dump()) : std::string("open");
  };
  return "<li>" + std::string(what) + ": from " + bound("first") + " to " + bound("last") + "</li>";
}

std::string NeedInWords(const ordered_json& need) {
  std::string out = "<ul>";
  out += DatesInWords(need.value("dates_en", ordered_json()), "dates (English hosts)");
  out += DatesInWords(need.value("dates_other", ordered_json()), "dates (other languages)");
  out += CodesInWords(need.value("languages", ordered_json()), "languages");
  out += CodesInWords(need.value("versions", ordered_json()), "versions");
  out += CodesInWords(need.value("licences", ordered_json()), "licence kinds");
  out += CodesInWords(need.value("users", ordered_json()), "user kinds");
  if (need.contains("trial") && need["trial"].is_object() && need["trial"].contains("meaning")) {
    out += "<li>trial days: " + Escape(need["trial"]["meaning"].get<std::string>()) + " " +
           need["trial"]["days"].dump() + "</li>";
  }
  out += EntriesInWords(need, "check", "stored values checked");
  out += EntriesInWords(need, "days", "days since a stored date");
  out += EntriesInWords(need, "pid", "process id of the last show");
  out += EntriesInWords(need, "show_marks", "show marks written");
  out += EntriesInWords(need, "pid_marks", "process id marks written");
  out += EntriesInWords(need, "click_marks", "click marks written");
  out += EntriesInWords(need, "delete_marks", "delete marks");
  out += EntriesInWords(need, "close_marks", "close marks written");
  return out + "</ul>";
}

std::string NodeName(const ordered_json& node) {
  return node["position"].dump() + "/" + node["round"].dump() + "/" + node["number"].dump();
}

std::string SlotWord(int position) { return position == 2 ? "icon" : position == 3 ? "banner" : "newbanner"; }

std::string PageName(bool pm, uint32_t key) {
  std::string name = NodeKeyText(key);
  for (char& c : name) c = c == '/' ? '-' : c;
  return (pm ? "pm-" : "hd-" + SlotWord(static_cast<int>((key >> 16) & 0xFF)) + "-") + name + ".html";
}

std::string Index(const ordered_json& doc, const std::map<std::string, std::string>& pages, const std::string& config) {
  std::string body = "<h1>" + Escape(config) + "</h1>\n";
  auto section = [&](const char* title, const ordered_json& nodes, bool pm) {
    body += "<h2>" + std::string(title) + "</h2>\n";
    if (!nodes.is_array() || nodes.empty()) body += "<p>no nodes</p>\n";
    if (!nodes.is_array()) return;
    for (const ordered_json& node : nodes) {
      const uint32_t key = zvxpp::MakeFlag(node["position"].get<uint32_t>(), node["round"].get<uint32_t>(),
                                           node["number"].get<uint32_t>());
      const std::string page = PageName(pm, key);
      body += "<h3>node " + NodeName(node);
      if (pages.contains(page)) body += " (<a href=\"" + page + "\">preview</a>)";
      body += "</h3>\n";
      if (node.contains("note") && node["note"].is_string())
        body += "<p>" + Escape(node["note"].get<std::string>()) + "</p>\n";
      const ordered_json& needs = node.value("needs", ordered_json::array());
      if (needs.empty()) body += "<p>no needs: the node is never chosen</p>\n";
      for (size_t i = 0; i < needs.size(); ++i)
        body += "<p>need #" + std::to_string(i) + "</p>\n" + NeedInWords(needs[i]);
    }
  };
  section("PM promotion (position 4)", doc.value("pm_nodes", ordered_json::array()), true);
  const ordered_json& hd = doc.value("hd_section", ordered_json());
  section("HD slots (icon 2, banner 3, new banner 8)",
          hd.is_object() ? hd.value("nodes", ordered_json::array()) : ordered_json(), false);
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + Escape(config) + "</title></head>\n<body>\n" +
         body + "</body></html>\n";
}

template <class Node>
void Choose(Node* node, Node*& node_field, zvxpp::TPPCNeed*& need_field) {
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
    if (!read) throw RunInputError("");
    host = *read;
  }
  const fs::path marks = MakeScratchFolder();
  struct Cleanup {
    fs::path path;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } cleanup{marks};
  HostOs os(zvxpp::os::Current(), marks, today);
  zvxpp::os::ScopedOverride installed(os.services());
  HostRun run(config, host);
  zvxpp::TPMPromParse& pm = run.pm();
  zvxpp::THdPromParse& hd = run.hd();

  if (!host_file.empty()) {
    // The promotions the engines choose for this host, as it would see them.
    for (const SlotName& slot : kSlotNames) {
      const Choice choice = run.Ask(slot);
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
  for (const auto& node : pm.FFileParse->DataNode()) {
    Choose(node.get(), pm.FPMNode, pm.FPMNeed);
    const uint32_t key = zvxpp::MakeFlag(node->Pos(), node->Round(), node->Num());
    pages[PageName(true, key)] = Page("pm " + NodeKeyText(key), PmWindow(pm));
  }
  pm.FPMNode = nullptr;
  pm.FPMNeed = nullptr;
  if (hd.FHdPromData != nullptr) {
    for (const auto& node : hd.FHdPromData->DataNode()) {
      const uint32_t key = zvxpp::MakeFlag(node->Pos(), node->Round(), node->Num());
      std::string body;
      if (node->Pos() == 2) {
        Choose(node.get(), hd.FIconNode, hd.FIconNeed);
        body = HdIcon(hd);
      } else if (node->Pos() == 3) {
        Choose(node.get(), hd.FBannerNode, hd.FBannerNeed);
        body = HdBanner(hd, false);
      } else {
        Choose(node.get(), hd.FNewBannerNode, hd.FNewBannerNeed);
        body = HdBanner(hd, true);
      }
      pages[PageName(false, key)] = Page(SlotWord(node->Pos()) + " " + NodeKeyText(key), body);
    }
  }
  hd.FIconNode = hd.FBannerNode = hd.FNewBannerNode = nullptr;
  hd.FIconNeed = hd.FBannerNeed = hd.FNewBannerNeed = nullptr;
  return pages;
}

int Preview(const PreviewArgs& args) {
  int64_t today = 0;
  try {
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
    if (*e.what() != 0) std::fprintf(stderr, "%s: %s\n", args.input.c_str(), e.what());
    return kExitBadInput;
  }
  std::error_code ec;
  fs::create_directories(args.out, ec);
  if (ec || !fs::is_directory(args.out)) {
    std::fprintf(stderr, "%s: cannot create the folder: %s\n", args.out.c_str(), ec.message().c_str());
    return kExitBadInput;
  }
  DumpOptions options;  // image bytes stay in the JSON: the index needs only the needs
  options.json_dir = fs::absolute(args.out);
  pages["index.html"] = Index(DocumentToJson(doc, options), pages, args.input);
  for (const auto& [name, html] : pages) {
    if (!WriteFileAtomically(fs::path(args.out) / name, html, error)) {
      std::fprintf(stderr, "%s: %s\n", (fs::path(args.out) / name).string().c_str(), error.c_str());
      return kExitBadInput;
    }
  }
  std::printf("wrote %zu pages to %s\n", pages.size(), args.out.c_str());
  return kExitOk;
}

}  // namespace upt
