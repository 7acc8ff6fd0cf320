/* personnel-stream [--reader libxml2|expat|builtin] [FILE|-]

   Reads a PersonnelRecords document from FILE or standard input (the
   default, also "-") through the generated C entry point alone,
   xerDecodeStreamItems_PersonnelRecords: each record is handed to a
   callback once complete, which counts it and frees the context's heap, so
   memory stays flat however many records the document holds. Prints
   "PersonnelRecords: N records"; on a failure, the status, the element
   path and the reader's position to standard error, and exits 1. */
#include <stdio.h>
#include <string.h>

#include "PersonnelRecordModule.h"

struct Count {
  ASN1CTXT* ctxt;
  unsigned long long records;
};

static int onRecord(void* arg, const PersonnelRecord* record)
{
  struct Count* c = (struct Count*)arg;
  (void)record;
  ++c->records;
  /* Nothing of the document lives in the heap across records. */
  rtMemHeapFreeAll(&c->ctxt->memHeap);
  return 0;
}

static int usage(const char* prog)
{
  fprintf(stderr, "usage: %s [--reader libxml2|expat|builtin] [FILE|-]\n", prog);
  return 2;
}

int main(int argc, char** argv)
{
  const char* reader = NULL;
  const char* name = "-";
  ASN1CTXT ctxt;
  struct Count count;
  FILE* in;
  int stat, i;

  for (i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--reader") == 0 && i + 1 < argc) {
      reader = argv[++i];
      if (strcmp(reader, "libxml2") != 0 && strcmp(reader, "expat") != 0 && strcmp(reader, "builtin") != 0)
        return usage(argv[0]);
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      return usage(argv[0]);
    } else if (i + 1 == argc) {
      name = argv[i];
    } else {
      return usage(argv[0]);
    }
  }
  in = strcmp(name, "-") == 0 ? stdin : fopen(name, "rb");
  if (in == NULL) {
    fprintf(stderr, "%s: %s: cannot be opened\n", argv[0], name);
    return 1;
  }
  if (rtInitContext(&ctxt, NULL) != 0) {
    fprintf(stderr, "%s: no memory for the context\n", argv[0]);
    return 1;
  }
  count.ctxt = &ctxt;
  count.records = 0;
  stat = xerDecodeStreamItems_PersonnelRecords(&ctxt, reader, in, onRecord, &count);
  if (stat != 0) {
    int32_t line = 0, column = 0;
    const char* text = rtErrStatusText(stat);
    xerGetErrorPosition(&ctxt, &line, &column);
    fprintf(stderr, "%s: %s:%d:%d: %s: %s (after %llu records)\n", argv[0], name, (int)line, (int)column,
            xerGetErrorPath(&ctxt), text != NULL ? text : "failed", count.records);
  } else {
    printf("PersonnelRecords: %llu record%s\n", count.records, count.records == 1 ? "" : "s");
  }
  rtFreeContext(&ctxt);
  if (in != stdin) fclose(in);
  return stat == 0 ? 0 : 1;
}
