// pugixml's output into a stdio stream, for the JUnit reports.
#ifndef FRAMESIG_HOST_XML_FILE_WRITER_H
#define FRAMESIG_HOST_XML_FILE_WRITER_H

#include <stdio.h>

#include <pugixml.hpp>

namespace framesig::host {

class XmlFileWriter : public pugi::xml_writer {
 public:
  explicit XmlFileWriter(FILE *out) : out_(out) {}
  void write(const void *data, size_t size) override { fwrite(data, 1, size, out_); }

 private:
  FILE *out_;
};

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_XML_FILE_WRITER_H
