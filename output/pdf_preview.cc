#include "output/pdf_preview.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "output/destination_name.h"
#include "output/paper.h"
#include "preview/pdf_drawing.h"
#include "preview/virtual_printer.h"

namespace {

// PDF bytes are gathered up to this size before they go to the file.
constexpr size_t kOutputBuffer = 64 * 1024;

// The PDF keeps a little memory for every sheet until the file is complete;
// no more sheets than this are made of whole pages.
constexpr size_t kMostSheets = 200000;

class PdfPreview : public Destination {
 public:
  PdfPreview(std::unique_ptr<Destination> file, const PreviewLayout& layout, const Paper& paper,
             PdfDrawingHandle drawing)
      : file_(std::move(file)), drawing_(std::move(drawing)), paper_(paper) {
    reset_virtual_printer(virtual_printer_, layout);
    begin_pdf(*drawing_, paper.width, paper.length, &PdfPreview::take_output, this);
  }

  // The drawing goes first: an unfinished PDF still hands its bytes on.
  ~PdfPreview() override { drawing_.reset(); }

  bool write(std::string_view bytes) override {
    while (!bytes.empty()) {
      size_t taken = feed_virtual_printer(virtual_printer_, bytes);
      bytes.remove_prefix(taken);
      if (page_ready(virtual_printer_) && sheets_ >= kMostSheets) {
        // Past the most sheets, the pages are printed over one another on
        // the last: every character stays in the text, and the memory that
        // each sheet of the file takes stops growing with the input.
        keep_printing_on_page(virtual_printer_);
      }
      if (page_ready(virtual_printer_)) {
        if (!emit_page()) return false;
        start_next_page(virtual_printer_);
      } else if (printed_page(virtual_printer_).full) {
        // What the page holds goes on a sheet of its own; the page goes on
        // on the next.
        if (!emit_page()) return false;
        clear_page_content(printed_page(virtual_printer_));
      }
    }
    return true;
  }

  bool flush() override { return check() && hand_on(); }

  bool finish() override {
    bool ok = true;
    if (last_page_pending(virtual_printer_)) ok = emit_page();
    if (!printed_) {
      // Nothing printed: no sheet is made and nothing is sent or written.
      drop_pdf(*drawing_);
      output_.clear();
      if (!file_->finish()) {
        reason = file_->reason;
        return false;
      }
      return ok;
    }
    std::string why;
    bool drawn = end_pdf(*drawing_, why);
    if (write_failed_) {
      ok = false;
    } else if (!drawn) {
      reason = why;
      ok = false;
    }
    ok = ok && hand_on();
    if (!file_->finish() && ok) {
      reason = file_->reason;
      ok = false;
    }
    return ok;
  }

  bool confirms_at_close() const override { return true; }

  bool identity(uint64_t& device, uint64_t& inode) const override {
    return file_->identity(device, inode);
  }

 private:
  // The PDF's bytes: gathered here, handed to the file when enough has come.
  static bool take_output(void* closure, std::string_view bytes) {
    PdfPreview* self = static_cast<PdfPreview*>(closure);
    if (self->write_failed_) return false;
    self->output_.append(bytes);
    return self->output_.size() < kOutputBuffer || self->hand_on();
  }

  // Writes the gathered PDF bytes to the file; until something is printed
  // they are only gathered, so that a PDF with nothing in it is never begun.
  bool hand_on() {
    if (write_failed_) return false;
    if (output_.empty() || !printed_) return true;
    bool ok = file_->write(output_);
    output_.clear();
    if (!ok) {
      write_failed_ = true;
      reason = file_->reason;
    }
    return ok;
  }

  // False, with the reason, once the drawing has met an error.
  bool check() { return !write_failed_ && pdf_drawing_ok(*drawing_, reason); }

  // Draws the printer's page and closes it as a page of the PDF.
  bool emit_page() {
    const PrintedPage& page = printed_page(virtual_printer_);
    draw_pdf_page(*drawing_, page, sheet_on_paper(preview_sheet(page), paper_));
    ++sheets_;
    if (page.inked) printed_ = true;
    return check();
  }

  std::unique_ptr<Destination> file_;
  PdfDrawingHandle drawing_;
  Paper paper_;  // the paper in the printer's tray
  VirtualPrinter virtual_printer_;
  std::string output_;
  bool write_failed_ = false;
  size_t sheets_ = 0;
  bool printed_ = false;  // a sheet with something printed on it was made
};

}  // namespace

std::unique_ptr<Destination> open_pdf_rendering(const std::string& name, const std::string& title,
                                                const std::string& options,
                                                const PreviewLayout& layout, std::string& reason) {
  PdfDrawingHandle drawing = open_pdf_drawing(reason);
  if (drawing == nullptr) return nullptr;
  SpoolerPaper queue_paper;
  std::unique_ptr<Destination> sink = open_system_destination(
      name, title, options, reason, DestinationContent::kPdfDocument, &queue_paper);
  if (sink == nullptr) return nullptr;
  Paper paper = queue_paper.width > 0 && queue_paper.length > 0
                    ? paper_of_media(queue_paper.width, queue_paper.length)
                    : system_paper(paper_sources());
  return std::make_unique<PdfPreview>(std::move(sink), layout, paper, std::move(drawing));
}
