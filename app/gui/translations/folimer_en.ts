<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>TMainWindow</name>
    <message>
        <location filename="../MainWindowControls.cpp" line="56"/>
        <source>打印</source>
        <translation>Print</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="58"/>
        <source>修改</source>
        <translation>Modify</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="60"/>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="62"/>
        <source>注释</source>
        <translation>Annotate</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="64"/>
        <source>高质量打印</source>
        <translation>Print at full quality</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="66"/>
        <source>填写表单</source>
        <translation>Fill forms</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="68"/>
        <source>无障碍提取</source>
        <translation>Extract for accessibility</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="70"/>
        <source>组合页面</source>
        <translation>Assemble pages</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="112"/>
        <source>到 PDF</source>
        <translation>To PDF</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="113"/>
        <source>到 MP4</source>
        <translation>To MP4</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="114"/>
        <source>到 Phone</source>
        <translation>To phone</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="117"/>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="118"/>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="128"/>
        <source>输入文件:</source>
        <translation>Input files:</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="130"/>
        <source>输出目录:</source>
        <translation>Output:</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="131"/>
        <source>配置文件:</source>
        <translation>Profile:</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="189"/>
        <source>打开输出目录</source>
        <translation>Open output folder</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="191"/>
        <source>编辑配置文件</source>
        <translation>Edit profile</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="192"/>
        <source>转换</source>
        <translation>Convert</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="194"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="202"/>
        <location filename="../MainWindowControls.cpp" line="206"/>
        <source>保存配置</source>
        <translation>Save profile</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="206"/>
        <source>配置名称:</source>
        <translation>Profile name:</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="216"/>
        <source>批量（自动移除列表）</source>
        <translation>Batch (remove converted files)</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="220"/>
        <location filename="../MainWindowConvert.cpp" line="157"/>
        <source>提示信息:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="238"/>
        <source>PDF设置</source>
        <translation>PDF settings</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="246"/>
        <source>最新消息</source>
        <translation>News</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="248"/>
        <source>预览</source>
        <translation>Preview</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="323"/>
        <source>输入文件名:</source>
        <translation>Input file:</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="324"/>
        <source>输出文件名:</source>
        <translation>Output file:</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="327"/>
        <source>英文书</source>
        <translation>English book</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="338"/>
        <source>内嵌的字体:</source>
        <translation>Embedded font:</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="340"/>
        <source>字体大小:</source>
        <translation>Font size:</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="344"/>
        <source>纸张:</source>
        <translation>Page size:</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="347"/>
        <source>高度:</source>
        <translation>Height:</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="350"/>
        <source>宽度:</source>
        <translation>Width:</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="351"/>
        <source>纵向</source>
        <translation>Portrait</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="354"/>
        <source>横向</source>
        <translation>Landscape</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="360"/>
        <source>方向:</source>
        <translation>Orientation:</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="362"/>
        <source>行间隔:</source>
        <translation>Line spacing:</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="366"/>
        <source>文件名为标题</source>
        <translation>File name as title</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="375"/>
        <source>标题:</source>
        <translation>Title:</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="377"/>
        <source>作者:</source>
        <translation>Author:</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="378"/>
        <source>主题:</source>
        <translation>Subject:</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="379"/>
        <source>关键词:</source>
        <translation>Keywords:</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="411"/>
        <source>打开密码:</source>
        <translation>Open password:</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="412"/>
        <source>权限密码:</source>
        <translation>Owner password:</translation>
    </message>
    <message>
        <location filename="../MainWindowControls.cpp" line="424"/>
        <source>允许:</source>
        <translation>Allow:</translation>
    </message>
    <message>
        <location filename="../MainWindowConvert.cpp" line="151"/>
        <source>提示信息:正在取消</source>
        <translation>Status: cancelling</translation>
    </message>
    <message>
        <location filename="../MainWindowConvert.cpp" line="176"/>
        <source>等待</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <location filename="../MainWindowConvert.cpp" line="239"/>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <location filename="../MainWindowConvert.cpp" line="240"/>
        <source>提示信息:文件%1转换完成</source>
        <translation>Status: %1 converted</translation>
    </message>
    <message>
        <location filename="../MainWindowConvert.cpp" line="244"/>
        <source>提示信息:文件%1转换完成; %2</source>
        <translation>Status: %1 converted; %2</translation>
    </message>
    <message>
        <location filename="../MainWindowConvert.cpp" line="249"/>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <location filename="../MainWindowConvert.cpp" line="251"/>
        <source>失败: %1</source>
        <translation>Failed: %1</translation>
    </message>
    <message>
        <location filename="../MainWindowConvert.cpp" line="253"/>
        <location filename="../MainWindowConvert.cpp" line="276"/>
        <source>提示信息:文件%1转换失败: %2</source>
        <translation>Status: %1 failed: %2</translation>
    </message>
    <message>
        <location filename="../MainWindowConvert.cpp" line="286"/>
        <source>提示信息:已取消</source>
        <translation>Status: cancelled</translation>
    </message>
    <message>
        <location filename="../MainWindowList.cpp" line="102"/>
        <source>提示信息:无文件</source>
        <translation>Status: no files</translation>
    </message>
    <message>
        <location filename="../MainWindowList.cpp" line="108"/>
        <source>提示信息:%1个文件</source>
        <translation>Status: %1 files</translation>
    </message>
</context>
<context>
    <name>TPreviewPane</name>
    <message>
        <location filename="../PreviewPane.cpp" line="46"/>
        <source>上一页</source>
        <translation>Previous</translation>
    </message>
    <message>
        <location filename="../PreviewPane.cpp" line="50"/>
        <source>下一页</source>
        <translation>Next</translation>
    </message>
    <message>
        <location filename="../PreviewPane.cpp" line="138"/>
        <source>无法预览</source>
        <translation>No preview</translation>
    </message>
</context>
<context>
    <name>TSettingControls</name>
    <message>
        <location filename="../SettingControls.cpp" line="33"/>
        <source>页面与字体</source>
        <translation>Page and font</translation>
    </message>
    <message>
        <location filename="../SettingControls.cpp" line="35"/>
        <source>版式</source>
        <translation>Layout</translation>
    </message>
    <message>
        <location filename="../SettingControls.cpp" line="37"/>
        <source>书籍</source>
        <translation>Book</translation>
    </message>
    <message>
        <location filename="../SettingControls.cpp" line="39"/>
        <source>简繁转换</source>
        <translation>Simplified/traditional</translation>
    </message>
    <message>
        <location filename="../SettingControls.cpp" line="41"/>
        <source>保护</source>
        <translation>Protection</translation>
    </message>
    <message>
        <location filename="../SettingControls.cpp" line="43"/>
        <source>文字编码</source>
        <translation>Text encoding</translation>
    </message>
    <message>
        <location filename="../SettingControls.cpp" line="47"/>
        <source>其他</source>
        <translation>Other</translation>
    </message>
</context>
<context>
    <name>SettingsTable</name>
    <message>
        <source>压缩</source>
        <translation>Compression</translation>
    </message>
    <message>
        <source>最快</source>
        <translation>Fastest</translation>
    </message>
    <message>
        <source>快速</source>
        <translation>Fast</translation>
    </message>
    <message>
        <source>最小文件</source>
        <translation>Smallest file</translation>
    </message>
    <message>
        <source>竖排</source>
        <translation>Vertical lines</translation>
    </message>
    <message>
        <source>直角引号「」</source>
        <translation>Corner quotes 「」</translation>
    </message>
    <message>
        <source>RC4 128 位 (旧阅读器)</source>
        <translation>RC4 128-bit (old readers)</translation>
    </message>
    <message>
        <source>RC4 40 位 (旧阅读器)</source>
        <translation>RC4 40-bit (old readers)</translation>
    </message>
    <message>
        <source>不合并</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>不转换</source>
        <translation>None</translation>
    </message>
    <message>
        <source>中文断行规则</source>
        <translation>Chinese line-break rules</translation>
    </message>
    <message>
        <source>主题</source>
        <translation>Subject</translation>
    </message>
    <message>
        <source>书名</source>
        <translation>Book title</translation>
    </message>
    <message>
        <source>作者</source>
        <translation>Author</translation>
    </message>
    <message>
        <source>关键词</source>
        <translation>Keywords</translation>
    </message>
    <message>
        <source>内嵌的字体</source>
        <translation>Embedded font</translation>
    </message>
    <message>
        <source>加密方式</source>
        <translation>Cipher</translation>
    </message>
    <message>
        <source>台湾正体→简体</source>
        <translation>Taiwan → simplified</translation>
    </message>
    <message>
        <source>台湾正体→简体 (含用语)</source>
        <translation>Taiwan → simplified (with phrases)</translation>
    </message>
    <message>
        <source>合并</source>
        <translation>On</translation>
    </message>
    <message>
        <source>合并断行</source>
        <translation>Join wrapped lines</translation>
    </message>
    <message>
        <source>字体大小</source>
        <translation>Font size</translation>
    </message>
    <message>
        <source>字体子集标签</source>
        <translation>Font subset tags</translation>
    </message>
    <message>
        <source>宽度</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>封面图片</source>
        <translation>Cover picture</translation>
    </message>
    <message>
        <source>整理段落</source>
        <translation>Tidy paragraphs</translation>
    </message>
    <message>
        <source>文字编码</source>
        <translation>Text encoding</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>日文 (Shift_JIS)</source>
        <translation>Japanese (Shift_JIS)</translation>
    </message>
    <message>
        <source>标题</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>目录页</source>
        <translation>Contents page</translation>
    </message>
    <message>
        <source>章节书签</source>
        <translation>Chapter bookmarks</translation>
    </message>
    <message>
        <source>章节标题</source>
        <translation>Chapter heading</translation>
    </message>
    <message>
        <source>简体→台湾正体</source>
        <translation>Simplified → Taiwan</translation>
    </message>
    <message>
        <source>简体→台湾正体 (含用语)</source>
        <translation>Simplified → Taiwan (with phrases)</translation>
    </message>
    <message>
        <source>简体→繁体</source>
        <translation>Simplified → traditional</translation>
    </message>
    <message>
        <source>简体→香港繁体</source>
        <translation>Simplified → Hong Kong</translation>
    </message>
    <message>
        <source>简繁转换</source>
        <translation>Script conversion</translation>
    </message>
    <message>
        <source>繁体 (Big5)</source>
        <translation>Traditional Chinese (Big5)</translation>
    </message>
    <message>
        <source>繁体→简体</source>
        <translation>Traditional → simplified</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>自动检测</source>
        <translation>Detect</translation>
    </message>
    <message>
        <source>英文书</source>
        <translation>English book</translation>
    </message>
    <message>
        <source>行间隔</source>
        <translation>Line spacing</translation>
    </message>
    <message>
        <source>西欧 (cp1252)</source>
        <translation>Western (cp1252)</translation>
    </message>
    <message>
        <source>输出目录</source>
        <translation>Output folder</translation>
    </message>
    <message>
        <source>韩文 (EUC-KR)</source>
        <translation>Korean (EUC-KR)</translation>
    </message>
    <message>
        <source>页眉</source>
        <translation>Running head</translation>
    </message>
    <message>
        <source>页码</source>
        <translation>Page numbers</translation>
    </message>
    <message>
        <source>页边距</source>
        <translation>Margins</translation>
    </message>
    <message>
        <source>香港繁体→简体</source>
        <translation>Hong Kong → simplified</translation>
    </message>
    <message>
        <source>高度</source>
        <translation>Height</translation>
    </message>
</context>
<context>
    <!-- The help lines of the shipped profiles: data, not code, so lupdate does not find
         them; keep this context when the file is updated. -->
    <name>ProfileHelp</name>
    <message>
        <source>1. 书前有目录, 每一行可点到该章</source>
        <translation>1. A contents page first; each line leads to its chapter</translation>
    </message>
    <message>
        <source>1. 只用于英文 txt 文件, 按单词断行</source>
        <translation>1. For English .txt files only; lines break between words</translation>
    </message>
    <message>
        <source>1. 在"纸张"里选手机的屏幕分辨率</source>
        <translation>1. Choose the phone's screen resolution under Page size</translation>
    </message>
    <message>
        <source>1. 屏幕小, 字体大小用 14 到 18</source>
        <translation>1. Small screen: use a font size of 14 to 18</translation>
    </message>
    <message>
        <source>1. 把 txt 文件拖到左边的列表中</source>
        <translation>1. Drag .txt files into the list on the left</translation>
    </message>
    <message>
        <source>1. 简体字转为繁体字 (OpenCC s2t), 引号改为「」『』</source>
        <translation>1. Simplified characters become traditional (OpenCC s2t), quotes become 「」『』</translation>
    </message>
    <message>
        <source>1. 纸张按阅读区大小, 翻页时不用缩放</source>
        <translation>1. The page is the reading area's size: no zooming when turning pages</translation>
    </message>
    <message>
        <source>2. 字体请选英文字体, 如 Times New Roman</source>
        <translation>2. Choose an English font, such as Times New Roman</translation>
    </message>
    <message>
        <source>2. 横向阅读请在"纸张"里选 Sony505横向</source>
        <translation>2. For landscape reading choose Sony505横向 under Page size</translation>
    </message>
    <message>
        <source>2. 英文词横躺, 一两位数字并排直立</source>
        <translation>2. English words lie turned; numbers of one or two digits stand side by side</translation>
    </message>
    <message>
        <source>2. 行间隔可以调到 2, 看起来不挤</source>
        <translation>2. Line spacing 2 looks less crowded</translation>
    </message>
    <message>
        <source>2. 选择配置文件, 检查纸张、字体和字体大小</source>
        <translation>2. Choose a profile; check the page size, font and font size</translation>
    </message>
    <message>
        <source>2. 页脚有页码, 页眉是本章章名</source>
        <translation>2. Page numbers at the foot, the chapter's title at the head</translation>
    </message>
    <message>
        <source>2. 黑体在小屏幕上比宋体清楚</source>
        <translation>2. 黑体 (sans) is clearer than 宋体 on small screens</translation>
    </message>
    <message>
        <source>3. 列首不出现句号逗号等标点, 页脚有页码</source>
        <translation>3. No column starts with a full stop or comma; page numbers at the foot</translation>
    </message>
    <message>
        <source>3. 把 PDF 复制到手机, 用 PDF 阅读软件打开</source>
        <translation>3. Copy the PDF to the phone and open it in a PDF reader</translation>
    </message>
    <message>
        <source>3. 播放器要能打开 PDF 文件</source>
        <translation>3. The player must be able to open PDF files</translation>
    </message>
    <message>
        <source>3. 点"转换", PDF 文件写到输出目录</source>
        <translation>3. Press Convert; the PDFs go to the output folder</translation>
    </message>
    <message>
        <source>3. 网址 (http://, ftp://, mailto:) 会变成链接</source>
        <translation>3. Addresses (http://, ftp://, mailto:) become links</translation>
    </message>
    <message>
        <source>3. 行首不出现句号逗号等标点</source>
        <translation>3. No line starts with a full stop or comma</translation>
    </message>
    <message>
        <source>3. 转换好的 PDF 复制到阅读器的 database/media/books</source>
        <translation>3. Copy the PDFs to the reader's database/media/books</translation>
    </message>
    <message>
        <source>4. 中文书请选其它配置文件</source>
        <translation>4. For Chinese books choose another profile</translation>
    </message>
    <message>
        <source>4. 勾选"批量"可一次转换列表中的全部文件</source>
        <translation>4. Check Batch to convert every file of the list at once</translation>
    </message>
    <message>
        <source>4. 字太小可以把字体大小调到 32</source>
        <translation>4. If the text is too small, raise the font size to 32</translation>
    </message>
    <message>
        <source>4. 横屏播放器请选"自定义"后输入高度和宽度</source>
        <translation>4. For a landscape player choose custom and type the height and width</translation>
    </message>
    <message>
        <source>4. 英文书请选 EnglishBook 配置</source>
        <translation>4. For English books choose the EnglishBook profile</translation>
    </message>
    <message>
        <source>4. 阅读器请选从右到左翻页</source>
        <translation>4. Set the reader to turn pages right to left</translation>
    </message>
    <message>
        <source>4. 阅读软件请设成"适合宽度"</source>
        <translation>4. Set the reading program to fit width</translation>
    </message>
    <message>
        <source>MP4 使用说明:</source>
        <translation>MP4: how to use</translation>
    </message>
    <message>
        <source>Sony505 使用说明:</source>
        <translation>Sony505: how to use</translation>
    </message>
    <message>
        <source>使用说明:</source>
        <translation>How to use:</translation>
    </message>
    <message>
        <source>手机使用说明:</source>
        <translation>Phone: how to use</translation>
    </message>
    <message>
        <source>竖排繁体: 每行成一列, 自右向左读, 标点用竖排字形</source>
        <translation>Vertical traditional: lines are columns read right to left, punctuation in vertical forms</translation>
    </message>
    <message>
        <source>英文书使用说明:</source>
        <translation>English books: how to use</translation>
    </message>
    <message>
        <source>阅读配置: 思源宋体, 宽页边, 每段首行缩进两字</source>
        <translation>Reader: Noto Serif CJK, wide margins, a two-character indent per paragraph</translation>
    </message>
</context>
</TS>
