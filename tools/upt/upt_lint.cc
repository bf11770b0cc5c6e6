#include "upt_lint.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "base/utf.h"
#include "engine/rules/split_text.h"
#include "engine/value_locations.h"

namespace upt {

using namespace zvxpp;

namespace {

constexpr uint32_t kPmPosition = 4;
constexpr uint32_t kHdPositions[] = {2, 3, 8};
constexpr uint32_t kMaxUrlBytes = 65535;
constexpr uint32_t kMaxStatBytes = 255;
constexpr uint16_t kNoImage = 0xFFFF;

class Linter {
 public:
  Linter(Document& doc, int64_t today) : doc_(doc), today_(today) {}

  std::vector<Finding> Run(const std::vector<LimitIssue>& limits) {
    if (doc_.damage) Error("damaged-file", doc_.damage->where, doc_.damage->problem + ".");
    for (const LimitIssue& issue : limits) {
      // URL and statistics texts have findings of their own below.
      const bool text_length =
          issue.problem.starts_with("the entry's length") &&
          (issue.path.find(".urls[") != std::string::npos || issue.path.find(".stats[") != std::string::npos);
      if (!text_length) Error("limit-exceeded", issue.path, issue.problem + "; the file cannot store it.");
    }
    const TPPCFileParse& config = *doc_.config;
    image_count_ = static_cast<uint32_t>(config.DataImgs().GetCount());
    if (config.DataNode().empty())
      Warn("empty-section", "PM section", "The PM section holds no node, so no promotion is ever shown.");
    if (config.HdPromData().DataNode().empty()) {
      Warn("empty-section", "HD section", "The HD section holds no node, so no icon or banner is ever shown.");
    }
    const size_t pm_count = config.DataNode().size();
    std::map<uint32_t, std::string> pm_keys;
    for (const auto& pm_node : config.DataNode()) {
      const TPPCNode& node = *pm_node;
      const std::string where = NodeWhere("PM", node);
      Reach(where, node, pm_count, node.Fn_Pos == kPmPosition, "4");
      Duplicate(pm_keys, node.Flag(), where, "PM node");
      Common(where, node, false);
      PmWindow(where, node.FWindow);
    }
    const auto& hd_nodes = config.HdPromData().DataNode();
    std::map<uint32_t, std::string> hd_keys;
    for (const auto& hd_node : hd_nodes) {
      const THdNode& node = *hd_node;
      const std::string where = NodeWhere("HD", node);
      const bool known =
          std::find(std::begin(kHdPositions), std::end(kHdPositions), node.Fn_Pos) != std::end(kHdPositions);
      Reach(where, node, hd_nodes.size(), known, "2, 3 or 8");
      Duplicate(hd_keys, node.Flag(), where, "HD node");
      Common(where, node, true);
      HdWindow(where, node.FWindow);
      if (!node.FNumsList.empty()) Counter(where + " numbers[0]", *node.FNumsList[THdNode::kTotalLimitNums]);
    }
    return std::move(findings_);
  }

 private:
  void Add(bool error, std::string code, std::string where, std::string message) {
    findings_.push_back({error, std::move(code), std::move(where), std::move(message)});
  }
  void Error(std::string code, std::string where, std::string message) {
    Add(true, std::move(code), std::move(where), std::move(message));
  }
  void Warn(std::string code, std::string where, std::string message) {
    Add(false, std::move(code), std::move(where), std::move(message));
  }

  template <class Node>
  static std::string NodeWhere(const char* kind, const Node& node) {
    return std::string(kind) + " node " + std::to_string(node.Fn_Pos) + "/" + std::to_string(node.Fn_Round) + "/" +
           std::to_string(node.Fn_Num);
  }

  template <class Node>
  void Reach(const std::string& where, const Node& node, size_t count, bool position_ok, const char* positions) {
    if (!position_ok) {
      Error(
          "unreachable-node", where,
          "Position " + std::to_string(node.Fn_Pos) + " is never walked; the engine walks position " + positions + ".");
    }
    for (auto [value, name] : {std::pair{node.Fn_Round, "round"}, std::pair{node.Fn_Num, "number"}}) {
      if (value == 0 || value > count) {
        Error("unreachable-node", where,
              std::string("The ") + name + " " + std::to_string(value) + " is outside 1 to " + std::to_string(count) +
                  " (the section's node count), so the walk never reaches the node.");
      }
    }
  }

  void Duplicate(std::map<uint32_t, std::string>& seen, uint32_t key, const std::string& where, const char* what) {
    auto [it, inserted] = seen.emplace(key, where);
    if (!inserted) {
      Warn("duplicate-key", where,
           std::string("Another ") + what + " with the same key comes first, so this one is never found.");
    }
  }

  // Later entries under a key an earlier entry holds are never looked up.
  template <class T, class KeyOf>
  void Duplicates(const KeyedList<T, KeyOf>& list, const std::string& where, int parts) {
    std::map<uint32_t, bool> seen;
    for (const auto& item : list) {
      const uint32_t key = KeyOf()(*item);
      if (!seen.emplace(key, true).second) {
        Warn("duplicate-key", where,
             "A second entry under key " + KeyText(key, parts) + " is never found; the first one wins.");
      }
    }
  }

  template <class Node>
  void Common(const std::string& where, const Node& node, bool hd) {
    for (size_t i = 0; i < node.FNeedList.size(); ++i)
      Need(where + " need #" + std::to_string(i), *node.FNeedList[i], hd);
    Duplicates(node.FUrl.UrlList(), where + " url", 3);
    Duplicates(node.FStat.StatList(), where + " stats", 3);
    for (const auto& url : node.FUrl.UrlList()) {
      if (url->len() > kMaxUrlBytes) {
        Error("url-too-long", where + " url " + KeyText(url->flag, 3),
              "The URL has " + std::to_string(url->len()) + " bytes; at most 65535 fit.");
      }
    }
    for (const auto& stat : node.FStat.StatList()) {
      if (stat->len() > kMaxStatBytes) {
        Error("stat-too-long", where + " stats " + KeyText(stat->flag, 3),
              "The statistics text has " + std::to_string(stat->len()) + " bytes; at most 255 fit.");
      }
    }
  }

  // ---- needs --------------------------------------------------------------------

  void Dates(const std::string& where, const char* which, uint8_t enable, uint32_t first, uint32_t last) {
    if (enable != 1) return;
    auto iso = [](uint32_t day) { return DayToIso(day).value_or(std::to_string(day)); };
    if (first != 0 && last != 0 && first > last) {
      Error("date-window-empty", where,
            std::string("The ") + which + " date window starts on " + iso(first) + ", after its last day " + iso(last) +
                ", so it admits no day.");
    } else if (last != 0 && last < today_) {
      Warn("date-window-past", where,
           std::string("The ") + which + " date window ended on " + iso(last) + ", before " +
               iso(static_cast<uint32_t>(today_)) + ".");
    }
  }

  static std::optional<int64_t> Integer(const std::u16string& field) {
    std::string text = Utf16ToUtf8(field);
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
  }

  // Splits an entry; reports too few or empty fields. None when unusable.
  std::optional<std::vector<std::u16string>> Fields(const std::string& where, const TPPCDataBase& entry, size_t needed,
                                                    const char* layout) {
    std::vector<std::u16string> fields = SplitText(entry.GetString(), u';');
    if (fields.size() < needed) {
      Error("entry-too-few-fields", where,
            "The entry has " + std::to_string(fields.size()) + " fields where " + layout + " needs " +
                std::to_string(needed) + ", so it is skipped.");
      return std::nullopt;
    }
    for (size_t i = 0; i < needed; ++i) {
      if (fields[i].empty()) {
        Error("entry-empty-field", where, "Field " + std::to_string(i) + " of the entry is empty, so it is skipped.");
        return std::nullopt;
      }
    }
    return fields;
  }

  void Need(const std::string& where, const TPPCNeed& need, bool hd) {
    Dates(where, "English", need.Fn_StimeEnable, need.Fn_Stime1, need.Fn_Etime1);
    Dates(where, "other-language", need.Fn_StimeEnable2, need.Fn_Stime2, need.Fn_Etime2);
    auto each = [&](const IndexedBlockList& list, const char* name, auto check) {
      for (size_t i = 0; i < list.size(); ++i) check(where + " " + name + "[" + std::to_string(i) + "]", *list[i]);
    };
    each(need.F_CheckList, "check", [&](const std::string& at, const TPPCDataBase& e) {
      if (!Fields(at, e, 3, "a check entry (location;section;key)")) return;
      if ((e.flag & 0xFF) > 1) {
        Error("entry-unknown-code", at,
              "Code " + std::to_string(e.flag) +
                  " is neither 1 (must hold) nor 0 (must not hold), so the check always fails.");
      }
    });
    each(need.F_DaysList, "days", [&](const std::string& at, const TPPCDataBase& e) {
      auto fields = Fields(at, e, 4, "a days entry (location;section;key;days)");
      if (!fields) return;
      if (!hd && fields->size() == 5 && (*fields)[4] == u"autotip") return;
      auto days = Integer((*fields)[3]);
      if (!days || *days < 0) {
        Error("entry-bad-number", at,
              "The day count \"" + Utf16ToUtf8((*fields)[3]) +
                  "\" is not a whole number of 0 or more, so the entry is skipped or reads 0.");
      }
      // Entries of five or more fields also serve the PM tip, which reads the
      // code as mode and comparison like the HD engine does.
      const bool nibbles = (e.flag & 0x0F) <= 1 && (e.flag >> 4 & 0x0F) <= 2 && e.flag <= 0xFF;
      const bool known = hd ? nibbles : e.flag <= 2 || (fields->size() >= 5 && nibbles);
      if (!known) {
        Error("entry-unknown-code", at,
              "Code " + std::to_string(e.flag) +
                  (hd ? " is no known mode (low digit 0 day, 1 minute) and comparison (high digit 0 less, 1 equal, 2 "
                        "greater)"
                      : " is no known comparison (0 less, 1 equal, 2 greater)") +
                  ", so the entry is skipped.");
      }
    });
    each(need.F_PIDList, "pid", [&](const std::string& at, const TPPCDataBase& e) {
      if (!Fields(at, e, 3, "a process id entry (location;section;key)")) return;
      if ((e.flag & 0xFF) > 1) {
        Error("entry-unknown-code", at,
              "Code " + std::to_string(e.flag) +
                  " is neither 1 (same process) nor 0 (another process), so the check always fails.");
      }
    });
    for (auto [list, name] :
         {std::pair{&need.F_ShowWList, "show_marks"}, std::pair{&need.F_PIDWList, "pid_marks"},
          std::pair{&need.F_ClickWList, "click_marks"}, std::pair{&need.F_DeleteWList, "delete_marks"},
          std::pair{&need.F_tipCloseWList, "close_marks"}}) {
      const bool deletes = list == &need.F_DeleteWList;
      each(*list, name, [&](const std::string& at, const TPPCDataBase& e) { Mark(at, e, deletes); });
    }
  }

  void Mark(const std::string& where, const TPPCDataBase& entry, bool deletes) {
    std::vector<std::u16string> fields = SplitText(entry.GetString(), u';');
    if (fields.empty() || fields[0].empty()) {
      Error("mark-no-ini-file", where, "The mark entry names no INI file, so no mark is written or read.");
      return;
    }
    if (RegRootFromName(fields[0]) != 0) {
      Error("mark-no-ini-file", where,
            "The mark entry names the registry root \"" + Utf16ToUtf8(fields[0]) + "\"; marks live only in INI files.");
      return;
    }
    if (!Fields(where, entry, 3, "a mark entry (file;section;key)")) return;
    if (deletes && entry.flag > 1) {
      Warn("entry-unknown-code", where,
           "Code " + std::to_string(entry.flag) +
               " is neither 1 (delete) nor 0 (delete all), so the entry is never acted on.");
    }
  }

  void Counter(const std::string& where, const TPPCDataBase& entry) {
    if (entry.flag == 0) return;  // no limit
    Fields(where, entry, 3, "a display counter (file;section;key)");
  }

  // ---- windows --------------------------------------------------------------------

  void Image(const std::string& where, uint16_t index) {
    if (index != kNoImage && index >= image_count_) {
      Error("image-out-of-range", where,
            "Image index " + std::to_string(index) + " is beyond the store's " + std::to_string(image_count_) +
                " images.");
    }
  }
  // Image indexes at the given byte offsets of every entry.
  void Images(const KeyedBlockList& list, const std::string& where, std::initializer_list<uint32_t> offsets) {
    for (const auto& block : list) {
      for (uint32_t offset : offsets) {
        if (offset + 2 <= block->len()) Image(where + " " + KeyText(block->flag, 4), block->GetWord(offset));
      }
    }
  }

  void Text(const TPPCText& text, const std::string& where) {
    for (const KeyedBlockList* list : {&text.F_PosList, &text.F_TextList, &text.F_FontSizeList, &text.F_FontNameList,
                                       &text.F_FontColorList, &text.F_FontBoldList}) {
      Duplicates(*list, where, 3);
    }
    if (!text.F_TextList.empty() && text.F_FontNameList.empty()) {
      Warn("text-without-font", where, "The block has texts but no font name, so they are drawn in Tahoma.");
    }
  }

  void PmWindow(const std::string& node, const TPPCWindow& w) {
    Images(w.F_BgImgList, node + " background", {0});
    Duplicates(w.F_BgImgList, node + " background", 4);
    if (w.F_IsBtn == 1) {
      Images(w.F_BtnImgList, node + " button images", {0, 2, 4});
      Duplicates(w.F_BtnImgList, node + " button images", 4);
      Text(w.F_BtnText, node + " button caption");
    }
    if (w.F_IsBuy == 1) Text(w.FBuyText, node + " purchase caption");
    if (w.F_IsCls == 1) {
      Images(w.F_ClsImgList, node + " close images", {0, 2, 4});
      Duplicates(w.F_ClsImgList, node + " close images", 4);
    }
    if (w.F_IsClsChar == 1) Text(w.FClsText, node + " close caption");
    if (w.F_IsTitle == 1) Text(w.F_TitleText, node + " title");
    Duplicates(w.F_CustomTextList, node + " custom texts", 4);
    Duplicates(w.F_Icons.F_IconList, node + " icons", 4);
    for (const auto& group : w.F_CustomTextList) {
      for (size_t i = 0; i < group->value.size(); ++i) {
        Text(*group->value[i], node + " custom text " + KeyText(group->flag, 4) + " #" + std::to_string(i));
      }
    }
    for (const auto& group : w.F_Icons.F_IconList) {
      for (size_t i = 0; i < group->value.size(); ++i) {
        if (group->value[i]->len() >= 2) {
          Image(node + " icon " + KeyText(group->flag, 4) + " #" + std::to_string(i), group->value[i]->GetWord(0));
        }
      }
    }
    for (const auto& block : w.F_ExtraData.F_PosList) {
      for (uint32_t offset : {0u, 2u, 4u}) {
        if (offset + 2 <= block->len()) Image(node + " extra " + KeyText(block->flag, 3), block->GetWord(offset));
      }
    }
    Text(w.F_ExtraData, node + " extra");
  }

  void HdWindow(const std::string& node, const THdWindow& w) {
    Images(w.F_BgImgList, node + " background", {0});
    Images(w.F_BtnImgList, node + " button images", {0, 2, 4});
    Images(w.F_BtnCloseImgList, node + " close images", {0, 2, 4});
    for (auto [list, name] :
         {std::pair{&w.F_BgImgList, " background"}, std::pair{&w.F_BtnImgList, " button images"},
          std::pair{&w.F_TitleTextList, " titles"}, std::pair{&w.F_DescTextList, " descriptions"},
          std::pair{&w.F_BtnTextList, " button texts"}, std::pair{&w.F_BannerType, " banner type"},
          std::pair{&w.F_BtnCloseImgList, " close images"}, std::pair{&w.F_DescCloseTextList, " close descriptions"}}) {
      Duplicates(*list, node + name, 4);
    }
    Duplicates(w.F_TitleFontList, node + " title fonts", 4);
    Duplicates(w.F_DescFontList, node + " description fonts", 4);
    if (!w.F_TitleTextList.empty() && w.F_TitleFontList.empty()) {
      Warn("text-without-font", node + " titles", "The titles have no title font, so they are drawn in Tahoma.");
    }
    if (!w.F_DescTextList.empty() && w.F_DescFontList.empty()) {
      Warn("text-without-font", node + " descriptions",
           "The descriptions have no description font, so they are drawn in Tahoma.");
    }
    Text(w.F_BtnFont, node + " button font");
    Text(w.F_EnterFont, node + " enter font");
    Text(w.F_BtnCloseFont, node + " close font");
  }

  Document& doc_;
  int64_t today_;
  uint32_t image_count_ = 0;
  std::vector<Finding> findings_;
};

}  // namespace

std::vector<Finding> Lint(Document& doc, int64_t today, const std::vector<LimitIssue>& limits) {
  return Linter(doc, today).Run(limits);
}

}  // namespace upt
