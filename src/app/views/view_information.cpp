/*
 * Creates the panel's fixed lines once and rewrites their texts for each movie, while the lines
 * whose number varies (display, crop box, left-out and audio tracks) live in vectors and are added
 * and removed as needed. Filling only changes texts and subviews; resize_view then stacks the
 * lines from the top down, so it has to run after any change to them. A variable line is held
 * twice, as a subview and as a pointer in its vector, and both have to go together.
 */
#include "app/views/view_information.h"

#include "app/views/information_texts.h"
#include "toolkit/control/control_support.h"

namespace pelmo::app {

using toolkit::ViewFileLink2;
using toolkit::ViewLabel;

namespace {
// Only a starting frame: resize_view sets the real position and width of each line it places.
constexpr ui::Rect kNewLine{0, 0, 80, 30};
constexpr unsigned kTitleType = 1;
constexpr unsigned kValueType = 3;
}  // namespace

// The fixed views must all exist before clear_information runs, because it uses their pointers
// unchecked. The view is not flipped, so y grows upwards and the layout counts down from the top
// edge.
ViewInformation::ViewInformation(ui::Rect frame) : ui::View(frame, /*flipped=*/false) {
  layer().set_background_color(ui::Color{0, 0, 0, 0.7});
  ui_lab_title = add_label("Information", kTitleType);
  ui_src_video_file = new ViewFileLink2(kNewLine, toolkit::kFileLinkNameRevealing);
  ui_src_video_file->set_takes_keyboard(true);  // a panel opened by the user focuses it
  add_subview(ui_src_video_file);
  ui_filesize = add_label("", kValueType);
  ui_lab_title_video_information = add_label("Video", kTitleType);
  ui_res = add_label("", kValueType);
  ui_multiple_4 = add_label("", kValueType);
  ui_duration = add_label("", kValueType);
  ui_fps = add_label("", kValueType);
  ui_timecode = add_label("", kValueType);
  ui_codec = add_label("", kValueType);
  ui_alpha = add_label("", kValueType);
  ui_bitrate = add_label("", kValueType);
  ui_bitrate_gpu = add_label("", kValueType);
  ui_lab_title_audio_embeded = add_label("Audio", kTitleType);
  ui_lab_title_audio_external = add_label("External audio", kTitleType);
  clear_information();
  resize_view();
}

ViewLabel* ViewInformation::add_label(const std::string& text, unsigned type) {
  auto* label = new ViewLabel(kNewLine, text, type);
  add_subview(label);
  return label;
}

// Blanks the fixed lines and removes the variable ones; the title and the video heading keep their
// text. It does not lay anything out, so callers follow it with resize_view.
void ViewInformation::clear_information() {
  ui_src_video_file->set_filepath(std::nullopt);
  for (ViewLabel* line : {ui_res, ui_multiple_4, ui_duration, ui_fps, ui_timecode, ui_codec,
                          ui_alpha, ui_bitrate, ui_bitrate_gpu, ui_filesize})
    line->set_text("");
  delete_view_crop_box();
  delete_view_display();
  delete_view_left_out();
  delete_view_audio();
}

// Each label leaves the superview before the vector is cleared, since the vector holds the
// pointers needed to remove them.
void ViewInformation::delete_view_left_out() {
  for (ViewLabel* label : ui_arr_view_left_out) label->remove_from_superview();
  ui_arr_view_left_out.clear();
}

void ViewInformation::delete_view_display() {
  for (ViewLabel* label : ui_arr_view_display) label->remove_from_superview();
  ui_arr_view_display.clear();
}

void ViewInformation::delete_view_crop_box() {
  for (ViewLabel* label : ui_arr_view_crop_box) label->remove_from_superview();
  ui_arr_view_crop_box.clear();
}

void ViewInformation::delete_view_audio() {
  for (ViewLabel* label : ui_arr_audio_view_embeded) label->remove_from_superview();
  ui_arr_audio_view_embeded.clear();
  for (ui::View* view : ui_arr_audio_view_external) view->remove_from_superview();
  ui_arr_audio_view_external.clear();
  // The audio headings are fixed views, so they are hidden rather than removed;
  // set_audio_information shows them again when there are tracks to list.
  ui_lab_title_audio_embeded->set_hidden(true);
  ui_lab_title_audio_external->set_hidden(true);
}

void ViewInformation::set_information_from_file(const FileToPlay* file,
                                                const AllAudioSrcTracks* tracks) {
  if (!file) {
    clear_information();
    resize_view();
    return;
  }
  ui_src_video_file->set_filepath(file->get_filepath());
  ui_filesize->set_text("Filesize : " + file->get_filesize_str(ui_filesize_unit_ki_));
  ui_res->set_text(toolkit::format_text("%u x %u pixels", file->get_width(), file->get_height()));
  ui_multiple_4->set_text(file->is_multiple_4() ? "Multiple of 4 resolution : Yes"
                                                : "Multiple of 4 resolution : No");

  // The old lines go first, so refreshing the same movie does not list them twice.
  delete_view_display();
  for (const std::string& text : file->get_display_arr_str_for_info())
    ui_arr_view_display.push_back(add_label(text, kValueType));

  delete_view_crop_box();
  const std::vector<std::string> crop_box = file->get_crop_box_arr_str_for_info();
  if (!crop_box.empty()) {
    // The heading is kept in the same vector as its lines: it is removed with them, and a movie
    // without crop box metadata gets neither.
    ui_arr_view_crop_box.push_back(add_label("Crop Box Metadata : ", kTitleType));
    for (const std::string& text : crop_box) ui_arr_view_crop_box.push_back(add_label(text, kValueType));
  }

  // The file's own rate, whatever rate playback interprets it at.
  const float fps = file->get_fps_float_src_file();
  ui_duration->set_text(information_duration_text(file->get_duration_f(), fps));
  ui_fps->set_text(information_fps_text(fps, file->is_variable_fps()));
  ui_timecode->set_text(file->have_timecode() ? "Start timecode : " + file->get_str_start_tc()
                                              : "Timecode : NA");
  ui_codec->set_text(file->get_codec_str_for_info());
  ui_alpha->set_text(file->get_alpha_str_for_info());
  ui_bitrate->set_text("Bitrate : " + file->get_bitrate_str(ui_bitrate_unit_bits_));
  // For other codecs the text is emptied but the label stays, so resize_view still reserves its
  // row.
  ui_bitrate_gpu->set_text(file->is_hap_codec()
                               ? "GPU Bandwidth : " + file->get_gpu_bandwidth_str(ui_bandwidth_gpu_unit_bits_)
                               : "");
  delete_view_left_out();
  for (const std::string& text : file->get_left_out_tracks_arr_str_for_info())
    ui_arr_view_left_out.push_back(add_label(text, kValueType));

  if (tracks)
    set_audio_information(*tracks);
  else
    delete_view_audio();
  resize_view();
}

// Embedded lines are made anew on each call, external ones are reused. Both headings follow their
// lists, hidden when the list is empty. Layout is left to the caller.
void ViewInformation::set_audio_information(const AllAudioSrcTracks& tracks) {
  for (ViewLabel* label : ui_arr_audio_view_embeded) label->remove_from_superview();
  ui_arr_audio_view_embeded.clear();
  const std::vector<std::string> embedded = tracks.get_embed_audio_info_for_ui();
  ui_lab_title_audio_embeded->set_hidden(embedded.empty());
  for (const std::string& text : embedded) ui_arr_audio_view_embeded.push_back(add_label(text, kValueType));

  // The lines of the WAV files shown already take the files in order, new ones are added
  // for the rest: each file opened refreshes the panel, and a hundred files opened one
  // after the other would otherwise make the lines of every file again each time.
  size_t line = 0;
  for (const AllAudioSrcTracks::Track& track : tracks.array_tracks()) {
    if (!track || !track->is_external_wav_track()) continue;
    // `line` counts vector entries, not files: the link sits at an even index and its description
    // right after it. The casts below rely on this order, so both views must be added together.
    if (line >= ui_arr_audio_view_external.size()) {
      auto* link = new ViewFileLink2(kNewLine, toolkit::kFileLinkNameRevealing);
      add_subview(link);
      ui_arr_audio_view_external.push_back(link);
      ui_arr_audio_view_external.push_back(add_label("", kValueType));
    }
    static_cast<ViewFileLink2*>(ui_arr_audio_view_external[line])->set_filepath(track->get_filepath());
    static_cast<ViewLabel*>(ui_arr_audio_view_external[line + 1])->set_text(track->get_description_for_ui());
    line += 2;
  }
  // Drops the pairs left over from a longer list. With three files shown before and two now,
  // `line` ends at 4, so entries 4 and 5 leave the superview before the vector shrinks to 4.
  for (size_t i = line; i < ui_arr_audio_view_external.size(); ++i)
    ui_arr_audio_view_external[i]->remove_from_superview();
  ui_arr_audio_view_external.resize(line);
  ui_lab_title_audio_external->set_hidden(ui_arr_audio_view_external.empty());
}

void ViewInformation::resize_view() {
  const double W = bounds().width, H = bounds().height;
  const double line_width = W - 25;
  double y = H - 35;  // bottom of the next line
  auto place = [&](ui::View* view, double y_bottom) {
    view->set_frame({20, y_bottom, line_width, 20});
  };
  // Steps 25 down for a 20-high line, leaving 5 between lines, plus any extra gap asked for.
  auto line = [&](ui::View* view, double gap_below = 0) {
    place(view, y);
    y -= 25 + gap_below;
  };

  line(ui_lab_title, 5);
  line(ui_src_video_file);
  // The link arranges its content only after place has given it its new frame.
  ui_src_video_file->resize_content();
  line(ui_filesize, 5);
  line(ui_lab_title_video_information);
  line(ui_res);
  line(ui_multiple_4);
  for (ViewLabel* label : ui_arr_view_display) line(label);
  for (ViewLabel* label : ui_arr_view_crop_box) line(label);
  for (ViewLabel* label : {ui_duration, ui_fps, ui_timecode, ui_codec, ui_alpha, ui_bitrate, ui_bitrate_gpu})
    line(label);
  for (ViewLabel* label : ui_arr_view_left_out) line(label);
  y -= 5;

  // A heading without tracks is hidden, so it is skipped here and takes no space.
  if (!ui_arr_audio_view_embeded.empty()) {
    line(ui_lab_title_audio_embeded);
    for (ViewLabel* label : ui_arr_audio_view_embeded) line(label);
    y -= 15;
  }
  if (!ui_arr_audio_view_external.empty()) {
    place(ui_lab_title_audio_external, y);
    y -= 20;
    for (ui::View* view : ui_arr_audio_view_external) {
      auto* link = dynamic_cast<ViewFileLink2*>(view);
      // The extra 10 above each link sets the files apart: a description comes 25 below its link,
      // and the next link 35 below that description.
      if (link) y -= 10;
      line(view);
      if (link) link->resize_content();
    }
  }
}

}  // namespace pelmo::app
