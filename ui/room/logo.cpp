// The logo's document: strokes only (no text, so no font is needed to draw it), light letters
// for the editor's dark background and the mark in the accent colour.
#include "room/logo.h"

namespace Velmor {

const std::string logoSvg = R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="128" height="24" viewBox="0 0 128 24">
  <g fill="none" stroke-linecap="round" stroke-linejoin="round">
    <path d="M6,4 H18 L21,20 H3 Z" stroke="#46b8c8" stroke-width="1.6"/>
    <path d="M15.46,11 A4,4 0 0 1 8.54,11" stroke="#46b8c8" stroke-width="1.4"/>
    <path d="M18.06,12.5 A7,7 0 0 1 5.94,12.5" stroke="#46b8c8" stroke-width="1.4" stroke-opacity="0.6"/>
    <g stroke="#e9edf0" stroke-width="2.4">
      <path d="M32,4.5 L39,19.5 L46,4.5"/>
      <path d="M52,14.5 H62 A5,5 0 1 0 60.83,17.71"/>
      <path d="M68.5,4.5 V19.5"/>
      <path d="M74.5,19.5 V9.5 M74.5,14 A4.5,4.5 0 0 1 83.5,14 V19.5 M83.5,14 A4.5,4.5 0 0 1 92.5,14 V19.5"/>
      <circle cx="104" cy="14.5" r="5"/>
      <path d="M115.5,19.5 V9.5 M115.5,15 A5,5 0 0 1 120.5,10 H122.5"/>
    </g>
  </g>
  <circle cx="12" cy="9" r="1.8" fill="#46b8c8"/>
</svg>
)svg";

}  // namespace Velmor
