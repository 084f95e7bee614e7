// One recorded part of a PDF document (a table, a frame, a chart or a page
// break), kept until the document is laid out at Save.
#pragma once

class SCA_PdfCanvas;

class SCA_PdfElement {
public:
    virtual ~SCA_PdfElement() = default;

    // Draws the element from the canvas's current position, starting new
    // pages as it needs them. 0 when the layout was stopped or failed.
    virtual int Draw(SCA_PdfCanvas& canvas) = 0;
};
