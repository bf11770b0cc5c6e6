// Writes the sample configuration used by the README's main job, through the
// library's own container classes and SaveToStream: a few images, one PM
// promotion (position 4) and the three HD slots (icon 2, banner 3, new banner
// 8, with a second-round icon), each with a need that admits the sample host (German, licence kind 2
// with 14 trial days, user kind 0, version 12), texts, URLs and statistics
// texts. Marks live in the folder that %ZVXPP_SAMPLE_DATA% names (the sample
// host sets it). A click on a promotion is recorded, and its need then
// fails; the PM promotion is also shown only once.
//
//   make_sample_config <output file>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/utf.h"
#include "container/uPPCFileParse.h"

namespace {

namespace fs = std::filesystem;
using namespace zvxpp;

const uint32_t kAny3 = MakeFlag(255, 255, 255);
const uint32_t kAny4 = MakeFlag(255, 255, 255, 0);
constexpr uint32_t kGerman = 1;  // index of "de" in the language table
const std::u16string kMarks = u"%ZVXPP_SAMPLE_DATA%\\marks.ini";

// A 24-bit BMP of one colour.
std::vector<uint8_t> Bitmap(uint32_t width, uint32_t height, uint32_t rgb) {
  const uint32_t row = (width * 3 + 3) & ~3u;
  const uint32_t size = 54 + row * height;
  std::vector<uint8_t> bytes(size, 0);
  auto put = [&](size_t at, uint32_t value, int width_bytes) {
    for (int i = 0; i < width_bytes; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put(2, size, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, width, 4);
  put(22, height, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, row * height, 4);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) put(54 + y * row + x * 3, rgb, 3);  // stored blue, green, red
  }
  return bytes;
}

// Adds a picture to the store through a file, as the authoring side does;
// answers its image index.
uint16_t AddImage(TPPCImage& store, const fs::path& folder, const std::string& name, std::vector<uint8_t> bytes) {
  fs::path path = folder / name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
  const int32_t index = store.ReadDataFromImageFile(path.generic_u16string());
  fs::remove(path);
  return static_cast<uint16_t>(index);
}

std::vector<uint8_t> Word(uint16_t value) { return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}; }

// A need for the sample host: German hosts, licence kinds 1, 2, 5 and 6,
// at least 7 trial days left, every user kind and version; a show mark and
// the showing process's id are recorded, and once the promotion was clicked
// (the mark exists) the need no longer admits the host.
void AdmitSampleHost(TPPCNeed& need, const std::u16string& section) {
  need.Fn_Lang = (1u << kGerman) | 1u;  // "de" and "en"
  need.SetText(TPPCNeed::kLicenseText, u"1;2;5;6");
  need.SetTrial(7, 1);
  auto entry = [&](IndexedBlockList& list, uint32_t flag, const std::u16string& key) {
    list.push_back(std::make_unique<TPPCDataBase>());
    list.back()->ToBytes(kMarks + u";" + section + u";" + key, flag);
  };
  entry(need.F_CheckList, 0, u"Clicked");  // 0: the check must fail, the mark must not exist
  entry(need.F_ShowWList, 0, u"Shown");
  entry(need.F_PIDWList, 0, u"PID");
  entry(need.F_ClickWList, 0, u"Clicked");
  entry(need.F_DeleteWList, 0, u"Deleted");
  entry(need.F_tipCloseWList, 0, u"TipClosed");
}

// English for everyone, German for German hosts.
void SetTexts(TPPCText& block, const std::u16string& english, const std::u16string& german, uint16_t left,
              uint16_t top) {
  block.GetTextData(kAny3, true)->ToUnicodeBytes(english, kAny3);
  const uint32_t de = MakeFlag(kGerman, 255, 255);
  block.GetTextData(de, true)->ToUnicodeBytes(german, de);
  TPPCDataBase* pos = block.GetPosData(kAny3, true);
  pos->data = {static_cast<uint8_t>(left), static_cast<uint8_t>(left >> 8), static_cast<uint8_t>(top),
               static_cast<uint8_t>(top >> 8), 0, 0, 0};
  block.GetFontSizeData(kAny3, true)->data = {12};
  block.GetFontNameData(kAny3, true)->ToUnicodeBytes(u"Segoe UI", kAny3);
  TPPCDataBase* colour = block.GetFontColorData(kAny3, true);
  colour->data = {0x20, 0x20, 0x20, 0, 0x00, 0x66, 0xCC, 0, 0x00, 0x44, 0x99, 0};
  block.GetFontBoldData(kAny3, true)->data = {0};
}

void SetUrlAndStat(TPPCUrl& url, TPPCStat& stat, const std::u16string& campaign) {
  url.GetUrl(kAny3)->ToBytes(u"https://example.com/offer?campaign=" + campaign + u"&usr=&ver=&insur=&type=", kAny3);
  const uint32_t de = MakeFlag(kGerman, 255, 255);
  url.GetUrl(de)->ToBytes(u"https://example.com/de/angebot?campaign=" + campaign + u"&usr=&ver=&insur=&type=",
                          de);
  url.GetType(0, true)->ToBytes(u"free;trial;lifetime;proexp;gaexp;exp", 0);
  stat.GetStat(kAny3, true)->ToBytes(u"campaign=" + campaign + u"&event=*", kAny3);
}

// A custom text under the window key `key`: its entries use the plain
// flags 0 (text, position with a maximum width, font) and 1 (placement).
void AddCustomText(TPPCWindow& w, uint32_t key, const std::u16string& text) {
  auto* items = w.GetCustomTextData(key, true);
  items->push_back(std::make_unique<TPPCText>(false));
  TPPCText& block = *items->back();
  block.GetTextData(0, true)->ToUnicodeBytes(text, 0);
  block.GetPosData(0, true)->data = {16, 0, 60, 0, 0x10, 0x01, 0};  // left 16, top 60, width up to 272
  block.GetFontSizeData(0, true)->data = {10};
  block.GetFontNameData(0, true)->ToUnicodeBytes(u"Segoe UI", 0);
  block.GetFontColorData(0, true)->data = {0xC6, 0x28, 0x28, 0, 0xC6, 0x28, 0x28, 0, 0xC6, 0x28, 0x28, 0};
}

struct Images {
  uint16_t background, button, button_hover, close, icon, banner;
};

// The pop-up promotion: the first node the PM walk visits (position 4,
// round 1, number 1), shown once: its show mark keeps it back afterwards.
void AddPmPromotion(TPPCFileParse& config, const Images& img) {
  TPPCNode* node = config.GetNode(4, 1, 1, true);
  TPPCNeed& need = *node->GetNeed(0, true);
  AdmitSampleHost(need, u"PM");
  need.F_CheckList.push_back(std::make_unique<TPPCDataBase>());
  need.F_CheckList.back()->ToBytes(kMarks + u";PM;Shown", 0);  // 0: admitted while the mark is absent
  node->SetNote(u"Sample pop-up promotion");

  TPPCWindow& w = node->DataWindow();
  w.GetBgImgData(kAny4, true)->data = Word(img.background);
  w.F_IsBtn = 1;
  TPPCDataBase* button = w.GetBtnImgData(kAny4, true);
  button->data = Word(img.button);
  for (uint16_t v : {img.button_hover, img.button}) {
    auto word = Word(v);
    button->data.insert(button->data.end(), word.begin(), word.end());
  }
  SetTexts(w.F_BtnText, u"Buy now", u"Jetzt kaufen", 120, 150);
  w.F_IsTitle = 1;
  SetTexts(w.F_TitleText, u"Upgrade to the full version", u"Jetzt auf die Vollversion umsteigen", 16, 16);
  w.F_IsCls = 1;
  TPPCDataBase* close = w.GetClsImgData(kAny4, true);
  close->data = Word(img.close);
  close->data.resize(6, 0xFF);
  w.GetClsPosData(kAny4, true)->data = {0x18, 0x01, 4, 0, 0, 0, 0};  // left 280, top 4
  AddCustomText(w, kAny4, u"Save 30% this week");
  AddCustomText(w, MakeFlag(kGerman, 255, 255, 0), u"Diese Woche 30% sparen");
  w.F_Icons.SetImageIndex(img.icon, kAny4, 0);
  w.F_Icons.SetLeft(260, kAny4, 0);
  w.F_Icons.SetTop(160, kAny4, 0);
  w.F_Icons.SetWidth(32, kAny4, 0);
  w.F_Icons.SetHeight(32, kAny4, 0);

  SetUrlAndStat(node->DataUrl(), node->DataStat(), u"pm-sample");
  node->GetNums(0, true);
  node->GetNums(1, true);
  node->GetNums(2, true)->data = {1, 0, 1};  // the promotion's switch bytes
}

void AddHdSlot(TPPCFileParse& config, uint32_t pos, const std::u16string& name, const Images& img) {
  THdNode* node = config.HdPromData().GetNode(pos, 1, 1, true);
  node->FCloseType = 3;  // host: offer "clicked" handling only on the first show
  AdmitSampleHost(*node->GetNeed(0, true), u"HD" + AsciiToUtf16(std::to_string(pos)));
  node->SetNote(u"Sample " + name);
  std::u16string campaign = u"hd-" + name;  // a URL value: no spaces
  std::replace(campaign.begin(), campaign.end(), u' ', u'-');
  SetUrlAndStat(node->DataUrl(), node->DataStat(), campaign);

  THdWindow& w = node->DataWindow();
  const uint32_t de = MakeFlag(kGerman, 255, 255, 0);
  if (pos == 2) {  // icon slot: button images and the icon's text
    TPPCDataBase* icon = w.GetBtnImgData(kAny4, true);
    icon->data = Word(img.icon);
    icon->data.resize(6, 0xFF);
    w.GetBtnTextData(kAny4, true)->ToUnicodeBytes(u"New offer", kAny4);
    w.GetBtnTextData(de, true)->ToUnicodeBytes(u"Neues Angebot", de);
    return;
  }
  TPPCDataBase* background = w.GetBgImgData(kAny4, true);
  background->data = Word(img.banner);
  background->data.insert(background->data.end(), {8, 0, 8, 0});
  w.GetTitleTextData(kAny4, true)->ToUnicodeBytes(u"Try the new " + name, kAny4);
  w.GetTitleTextData(de, true)->ToUnicodeBytes(u"Probieren Sie das neue " + name, de);
  w.GetDescTextData(kAny4, true)->ToUnicodeBytes(u"Faster, smaller, better.", kAny4);
  w.GetDescTextData(de, true)->ToUnicodeBytes(u"Schneller, kleiner, besser.", de);
  TPPCDataBase* layout = w.GetExtData(kAny4, true);
  layout->data[0] = 12;  // nLeftS
  layout->data[1] = 0;
  layout->data[2] = 1;  // bAutoTopS
  for (auto* fonts : {&w.F_TitleFontList, &w.F_DescFontList}) {
    TPPCText& font = fonts->Append(std::make_unique<FlagGroup<TPPCText>>(kAny4, false)).value;
    font.GetFontSizeData(0, true)->data = {fonts == &w.F_TitleFontList ? uint8_t{14} : uint8_t{11}};
    font.GetFontNameData(0, true)->ToUnicodeBytes(u"Segoe UI", 0);
  }
  SetTexts(w.F_BtnFont, u"Learn more", u"Mehr erfahren", 0, 0);
  w.GetBannerType(kAny4, true)->data = {static_cast<uint8_t>(pos == 3 ? 1 : 2)};
  TPPCDataBase* close = w.GetBtnCloseImgData(kAny4, true);
  close->data = Word(img.close);
  close->data.resize(6, 0xFF);
  if (pos == 8) {  // the new banner's close caption, close description and their fonts
    SetTexts(w.F_BtnCloseFont, u"Close", u"Schliessen", 0, 0);
    w.GetDescCloseTextData(kAny4, true)->ToUnicodeBytes(u"Do not show again", kAny4);
    w.GetDescCloseTextData(de, true)->ToUnicodeBytes(u"Nicht mehr anzeigen", de);
    w.F_DescCloseFont.GetFontNameData(kAny3, true)->ToUnicodeBytes(u"Segoe UI", kAny3);
    w.F_DescCloseFont.GetUnderlineData(kAny3, true)->data = {1};
    layout->data[10] = 300 & 0xFF;  // nLeftDescClose
    layout->data[11] = 300 >> 8;
    layout->data[12] = 0;  // bAutoTopDescClose
    layout->data[13] = 40;  // nTopDescClose
    layout->data[14] = 0;
  }
}

// The HD slots: icon, banner and new banner in round 1, each retired by a
// click on it; a second icon in round 2 takes over once the first was clicked.
void AddHdPromotions(TPPCFileParse& config, const Images& img) {
  AddHdSlot(config, 2, u"icon", img);
  AddHdSlot(config, 3, u"banner", img);
  AddHdSlot(config, 8, u"new banner", img);

  THdNode* second = config.HdPromData().GetNode(2, 2, 1, true);
  second->FCloseType = 1;
  TPPCNeed& need = *second->GetNeed(0, true);
  need.Fn_Lang = (1u << kGerman) | 1u;
  need.SetText(TPPCNeed::kLicenseText, u"1;2;5;6");
  need.F_ShowWList.push_back(std::make_unique<TPPCDataBase>());
  need.F_ShowWList.back()->ToBytes(kMarks + u";HD2-2;*Shown", 0);
  second->SetNote(u"Sample icon, second round");
  SetUrlAndStat(second->DataUrl(), second->DataStat(), u"hd-icon-2");
  TPPCDataBase* icon = second->DataWindow().GetBtnImgData(kAny4, true);
  icon->data = Word(img.button);
  icon->data.insert(icon->data.end(), {0xFF, 0xFF, 0xFF, 0xFF});
  second->DataWindow().GetBtnTextData(kAny4, true)->ToUnicodeBytes(u"Still interested?", kAny4);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_config <output file>\n");
    return 2;
  }
  std::error_code error;
  const fs::path scratch = fs::temp_directory_path(error) / "zvxpp_sample_images";
  fs::create_directories(scratch, error);

  TPPCFileParse config;
  TPPCImage& store = config.DataImgs();
  Images img{};
  img.background = AddImage(store, scratch, "background.bmp", Bitmap(300, 200, 0xF4F6FA));
  img.button = AddImage(store, scratch, "button.bmp", Bitmap(120, 32, 0x2E7D32));
  img.button_hover = AddImage(store, scratch, "button_hover.bmp", Bitmap(120, 32, 0x388E3C));
  img.close = AddImage(store, scratch, "close.bmp", Bitmap(16, 16, 0x9E9E9E));
  img.icon = AddImage(store, scratch, "icon.bmp", Bitmap(32, 32, 0x1565C0));
  img.banner = AddImage(store, scratch, "banner.bmp", Bitmap(468, 60, 0xFFB300));
  fs::remove_all(scratch, error);
  if (store.GetCount() != 6) {
    std::fprintf(stderr, "make_sample_config: cannot add the sample images\n");
    return 1;
  }

  AddPmPromotion(config, img);
  AddHdPromotions(config, img);

  WriteStream stream;
  config.SaveToStream(stream);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(stream.Bytes().data()), static_cast<std::streamsize>(stream.Size()));
  if (!out) {
    std::fprintf(stderr, "make_sample_config: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("wrote %s (%zu bytes: %d images, %zu PM node, %zu HD nodes)\n", argv[1], stream.Size(),
              store.GetCount(), config.DataNode().size(), config.HdPromData().DataNode().size());
  return 0;
}
