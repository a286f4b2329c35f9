// Placeholder: tests of this part are being written.
